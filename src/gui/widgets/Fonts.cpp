#include "Fonts.h"

#include <QApplication>
#include <QFont>

namespace ovantis::gui {

void installFontSubstitutions()
{
    const QStringList zenHei{QStringLiteral("WenQuanYi Zen Hei"),
                             QStringLiteral("WenQuanYi Micro Hei")};
    const QStringList microHei{QStringLiteral("WenQuanYi Micro Hei"),
                               QStringLiteral("WenQuanYi Zen Hei")};
    QFont::insertSubstitutions(QStringLiteral("宋体"), zenHei);
    QFont::insertSubstitutions(QStringLiteral("SimSun"), zenHei);
    QFont::insertSubstitutions(QStringLiteral("黑体"), microHei);
    QFont::insertSubstitutions(QStringLiteral("SimHei"), microHei);
    QFont::insertSubstitutions(QStringLiteral("隶书"), zenHei);
    QFont::insertSubstitutions(QStringLiteral("方正大黑简体"), microHei);
}

void applyProgramFonts(QApplication& app)
{
    installFontSubstitutions();
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    app.setFont(f);
}

} // namespace ovantis::gui
