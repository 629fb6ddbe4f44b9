#pragma once
// The two documents that travel beside the program as PDF files, made by the report engine:
//   qavo_xxdc.pdf  the blank questionnaire for the person to fill in on paper, built from the
//                  questionnaire catalogue, so it always asks what the window asks;
//   qavo_help.pdf  the user's guide, a template of its own with screenshots of the windows.
// Both are written while the program is built (tool ovantis-docs).

#include "DataSource.h"

#include <QString>

namespace ovantis::composition {

// The data of the blank questionnaire: frxDB_wjbt (one row: the five section titles t1..t5 as
// numbered headings) and frxDB_wj1 .. frxDB_wj5 (one row per question of that section:
// wenti = the question, daan = the answers with a box to tick, or a line to write on).
report::DataRegistry questionnaireDocumentData();

// Prepares the template (qavo_xxdc.xml) with that data and writes the PDF.
bool writeQuestionnaireDocument(const QString& templatePath, const QString& pdfPath,
                                QString* error = nullptr);

// Prepares the guide's template (qavo_help.xml) and writes the PDF. Every picture object named
// pic_<name> receives <imagesDir>/<name>.png; a picture named in the template but missing in
// the folder is an error, so the guide never ships with a hole.
bool writeGuideDocument(const QString& templatePath, const QString& imagesDir,
                        const QString& pdfPath, QString* error = nullptr);

} // namespace ovantis::composition
