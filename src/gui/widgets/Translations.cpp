#include "Translations.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <vector>

namespace ovantis::gui {

namespace {

// Texts Qt asks for under a context its Chinese file does not have: Qt 6 moved the file
// types of its file dialogs to QAbstractFileIconProvider, and the translations still list
// them under the old one, so the detail view said "Folder".
struct OwnText
{
    const char* context;
    const char* source;
    const char16_t* chinese;
};
constexpr OwnText kOwnTexts[] = {
    {"QAbstractFileIconProvider", "Folder", u"文件夹"},
    {"QAbstractFileIconProvider", "Drive", u"驱动器"},
    {"QAbstractFileIconProvider", "File", u"文件"},
    {"QAbstractFileIconProvider", "Shortcut", u"快捷方式"},
    {"QAbstractFileIconProvider", "Unknown", u"未知"},
};

// Installed after Qt's translators, so asked first; it answers only its own texts.
class OwnTexts : public QTranslator
{
public:
    QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                      int /*n*/) const override
    {
        for (const OwnText& t : kOwnTexts) {
            if (qstrcmp(context, t.context) == 0 && qstrcmp(source, t.source) == 0)
                return QString::fromUtf16(t.chinese);
        }
        return {};
    }
    bool isEmpty() const override { return false; }
};

QString fileSizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(QString::number(value, 'f', 2), QLatin1String(units[unit]));
}

// The size and date columns of Qt's file dialog: Qt formats them with the desktop's locale
// ("19.53 KiB", "15 Dec 2026 16:47:30" on an English one), which no translation reaches.
class FileColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role == Qt::DisplayRole && files && index.isValid()) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == 1 && !files->isDir(source))
                return fileSizeText(files->size(source));
            if (index.column() == 3) {
                const QDateTime when = files->lastModified(source);
                if (when.isValid())
                    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Gives every file dialog of the program, also the one the print dialog opens, the columns
// above before it is shown. A dialog of the desktop's own is no Qt widget and keeps its
// columns.
class FileDialogColumns : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            auto* dialog = qobject_cast<QFileDialog*>(watched);
            if (dialog && !dialog->proxyModel())
                dialog->setProxyModel(new FileColumns(dialog));
        }
        return false;
    }
};

std::vector<std::unique_ptr<QTranslator>> s_translators;
std::unique_ptr<FileDialogColumns> s_fileDialogColumns;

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
    auto own = std::make_unique<OwnTexts>();
    app.installTranslator(own.get());
    s_translators.push_back(std::move(own));
    s_fileDialogColumns = std::make_unique<FileDialogColumns>();
    app.installEventFilter(s_fileDialogColumns.get());
    return loaded;
}

void removeQtTranslations(QCoreApplication& app)
{
    for (auto& t : s_translators)
        app.removeTranslator(t.get());
    s_translators.clear();
    if (s_fileDialogColumns) {
        app.removeEventFilter(s_fileDialogColumns.get());
        s_fileDialogColumns.reset();
    }
}

} // namespace ovantis::gui
