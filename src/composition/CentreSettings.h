#pragma once
// What the report shows about the centre that issues it: the centre's name and address
// (qavo_pgzx) and the cover picture (sys_bgfm, JPEG bytes). Statements only; opens no window.

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

namespace ovantis::composition {

struct CentreDetails
{
    QVariant danwmc; // name; null when not set
    QVariant dizl;   // address
    QVariant beiz;   // remark, only read by the report
    bool rowExists = false;
};

// The first row of qavo_pgzx; an empty table gives a details object without a row.
// Nothing with *error when the statement fails.
std::optional<CentreDetails> loadCentre(const QSqlDatabase& db, QString* error);
// Stores the name and address (both trimmed) in the centre row; an empty table gets its row.
// A name that is empty after trimming is refused. False with *error on failure, nothing written.
bool storeCentre(const QSqlDatabase& db, const QString& name, const QString& address,
                 QString* error);

// The stored cover picture (first row of sys_bgfm); a null array when none is stored.
// Nothing with *error when the statement fails.
std::optional<QByteArray> loadCover(const QSqlDatabase& db, QString* error);
// Replaces the stored cover picture by jpeg: the old row is deleted and the new one (tup_id 1)
// inserted in one transaction, so a failure keeps the previous picture.
bool storeCover(const QSqlDatabase& db, const QByteArray& jpeg, QString* error);

// The bytes to store for a picture file: a readable JPEG file unchanged, any other picture
// format Qt reads compressed to JPEG. Empty with *error when the file is no readable picture.
QByteArray coverJpegFromFile(const QString& path, QString* error);

} // namespace ovantis::composition
