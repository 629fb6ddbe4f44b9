#include "Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <vector>

namespace ovantis::gui {

namespace {
std::vector<std::unique_ptr<QTranslator>> s_translators;
} // namespace

QStringList installQtTranslations(QCoreApplication& app)
{
    removeQtTranslations(app);
    const QStringList folders{
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QStringList loaded;
    // qtbase holds the dialogs and buttons of Qt Widgets and Print Support.
    for (const QString& name : {QStringLiteral("qtbase")}) {
        for (const QString& folder : folders) {
            auto translator = std::make_unique<QTranslator>();
            if (translator->load(chinese, name, QStringLiteral("_"), folder)) {
                loaded << translator->filePath();
                app.installTranslator(translator.get());
                s_translators.push_back(std::move(translator));
                break;
            }
        }
    }
    return loaded;
}

void removeQtTranslations(QCoreApplication& app)
{
    for (auto& t : s_translators)
        app.removeTranslator(t.get());
    s_translators.clear();
}

} // namespace ovantis::gui
