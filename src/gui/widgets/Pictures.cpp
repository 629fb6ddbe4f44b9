#include "Pictures.h"

#include <QStringList>

namespace ovantis::gui {

static QIcon pick(const QStringList& names, int index)
{
    if (index < 0 || index >= names.size())
        return {};
    return QIcon(QStringLiteral(":/main/") + names.at(index) + QStringLiteral(".svg"));
}

QIcon ImageL_tb(int index)
{
    static const QStringList names{"tb_records", "tb_query", "tb_analysis",
                                   "tb_survey",  "tb_quit",  "tb_printform"};
    return pick(names, index);
}

QIcon ImageL_tv(int index)
{
    static const QStringList names{"tv_node", "tv_selected", "tv_root"};
    return pick(names, index);
}

QIcon ImageL_pg(int index)
{
    static const QStringList names{"pg_inactive", "pg_active"};
    return pick(names, index);
}

} // namespace ovantis::gui
