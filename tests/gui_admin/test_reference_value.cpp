// The reference-value window as EditReferenceValue opens it: saving bounds and unit with their
// display text, refusing bounds that are not numbers, and reporting a failed write.

#include "AdminFixture.h"

#include "ReferenceValues.h"
#include "admin/ReferenceEditor.h"
#include "admin/TFrm_ckz.h"
#include "widgets/TMyspeedbutton.h"

#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

#include <optional>

using namespace ovantis;
using namespace ovantis::test;
using gui::TMyspeedbutton;

namespace {

// The bounds stay QVariants so that a NULL column can be told from a stored 0 through isNull.
struct Row
{
    QVariant min, max;
    QString unit, text;
};

// Reads the qavo_sjzd row for one qavo_tgjc column: nullopt when the query fails or no row exists,
// and a failed expectation if a second row matches, so every save is also checked to update the
// row and not add one.
std::optional<Row> storedRow(const QSqlDatabase& db, const QString& column)
{
    QSqlQuery q(db);
    q.prepare("select min_value, max_value, danw, duiyz from qavo_sjzd "
              "where biaomc='qavo_tgjc' and duiyzd=:zd");
    q.bindValue(":zd", column);
    if (!q.exec() || !q.next())
        return std::nullopt;
    Row r{q.value(0), q.value(1), q.value(2).toString(), q.value(3).toString()};
    EXPECT_FALSE(q.next()) << "one row per (table, column)";
    return r;
}

QString boxText(QDialog* d, const char* box)
{
    return control<QLineEdit>(d, QString::fromLatin1(box))->text();
}

} // namespace

class ReferenceWindow : public AdminFixture
{
protected:
    // The base SetUp runs first, since installReferenceEditor is handed its dm(); the editor has
    // to be installed before EditReferenceValue opens the window.
    void SetUp() override
    {
        AdminFixture::SetUp();
        gui::installReferenceEditor(dm());
    }
};

TEST_P(ReferenceWindow, SavingStoresBoundsUnitAndDisplayText)
{
    struct Case
    {
        const char* what;
        QString column;
        QString shownMin, shownMax, shownUnit; // what the window opens with
        QString min, max, unit;                // what the operator leaves in the boxes
        bool save;
        QString returned;
        std::optional<double> storedMin, storedMax;
    };
    // The returned text joins min, "-", max and unit, e.g. "95.5" + "-" + "135" + "mmHg" gives
    // "95.5-135mmHg"; an emptied bound leaves its side blank, as "60-mmHg", and a blank-only lower
    // box counts as empty, giving "-6.1mmol/L" with a NULL minimum; closing without saving returns
    // the stored text.
    const Case cases[] = {
        {"row not there yet", "yaow_test", "", "", "", "100", "150", "mmHg", true, "100-150mmHg",
         100, 150},
        {"stored row", "shousy", "90", "139", "mmHg", "95.5", "135", "mmHg", true, "95.5-135mmHg",
         95.5, 135},
        {"upper bound emptied", "shuzy", "60", "90", "mmHg", "60", "", "mmHg", true, "60-mmHg", 60,
         std::nullopt},
        {"lower bound emptied", "kongfxt", "3.9", "6", "mmol/L", " ", "6.1", "mmol/L", true,
         "-6.1mmol/L", std::nullopt, 6.1},
        {"closed without saving", "zongdgc", "2.84", "5.19", "mmol/L", "1", "2", "x", false,
         "2.84-5.19mmol/L", 2.84, 5.19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gui::MessageBox::clearShown();
        // Registered before EditReferenceValue below, which opens the window modally and returns
        // once it has closed.
        whenModal<QDialog>([&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), "参考值");
            EXPECT_EQ(boxText(d, "DBEdit1"), c.shownMin);
            EXPECT_EQ(boxText(d, "DBEdit2"), c.shownMax);
            EXPECT_EQ(boxText(d, "DBEdit3"), c.shownUnit);
            type(d, "DBEdit1", c.min);
            type(d, "DBEdit2", c.max);
            type(d, "DBEdit3", c.unit);
            // A save asks for confirmation first, so the answer Yes is queued only then.
            if (c.save)
                gui::MessageBox::setNextAnswer(true);
            click(d, c.save ? "Myspb_bc" : "Myspb_gb");
            EXPECT_FALSE(d->isVisible());
        });
        EXPECT_EQ(dm().EditReferenceValue("qavo_tgjc", c.column), c.returned);
        // A save is confirmed first, naming the new range.
        EXPECT_EQ(
            shownMessages(),
            c.save
                ? QStringList{QStringLiteral("Q 参考值 确实要把参考值改为“%1”吗？").arg(c.returned)}
                : QStringList());

        const std::optional<Row> row = storedRow(db(), c.column);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->text, c.returned); // the examination tab shows the stored text
        // A bound is NULL in the table exactly when the case expects none.
        EXPECT_EQ(row->min.isNull(), !c.storedMin);
        EXPECT_EQ(row->max.isNull(), !c.storedMax);
        if (c.storedMin) {
            EXPECT_DOUBLE_EQ(row->min.toDouble(), *c.storedMin);
        }
        if (c.storedMax) {
            EXPECT_DOUBLE_EQ(row->max.toDouble(), *c.storedMax);
        }
        // The unit is compared only for saved cases; the closed case is covered by its unchanged
        // display text.
        if (c.save) {
            EXPECT_EQ(row->unit, c.unit);
        }
    }
}

TEST_P(ReferenceWindow, BoundThatIsNotANumberIsRefusedAndTheWindowStays)
{
    const std::optional<Row> before = storedRow(db(), "shousy");
    ASSERT_TRUE(before);
    // Every text here is refused with an error naming it, spellings such as nan and 1e20 included;
    // "9O", ending in a letter, is left with Enter, and the rest are saved with Myspb_bc.
    const struct
    {
        const char* box;
        QString text;
        bool leaveBox; // refused on leaving the box (Enter), before any save
    } cases[] = {
        {"DBEdit1", "abc", false},  {"DBEdit2", "12..5", false}, {"DBEdit2", "nan", false},
        {"DBEdit1", "1e20", false}, {"DBEdit1", "9O", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        gui::MessageBox::clearShown();
        whenModal<QDialog>([&](QDialog* d) {
            // Waits for the dialog to be active so that the Enter key reaches it.
            ASSERT_TRUE(QTest::qWaitForWindowActive(d));
            type(d, c.box, c.text);
            if (c.leaveBox)
                QTest::keyClick(control<QLineEdit>(d, c.box), Qt::Key_Return);
            else
                click(d, "Myspb_bc");
            // Exactly one message, an error containing the refused text, while the window stays
            // open with that text still in its box.
            ASSERT_EQ(gui::MessageBox::shown().size(), 1u);
            const gui::MessageBox::Shown& m = gui::MessageBox::shown().front();
            EXPECT_EQ(m.icon, gui::MessageBox::Icon::Error);
            EXPECT_TRUE(m.text.contains(c.text)) << m.text.toStdString();
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(boxText(d, c.box), c.text);
            // Closing without saving ends the modal call, which then returns the stored text
            // unchanged.
            click(d, "Myspb_gb");
        });
        EXPECT_EQ(dm().EditReferenceValue("qavo_tgjc", "shousy"), "90-139mmHg");
        const std::optional<Row> after = storedRow(db(), "shousy");
        ASSERT_TRUE(after);
        EXPECT_EQ(after->text, before->text);
        EXPECT_EQ(after->min.toDouble(), before->min.toDouble());
    }
}

TEST_P(ReferenceWindow, FailedWriteShowsTheDatabaseErrorAndKeepsTheValues)
{
    {
        QSqlQuery q(db());
        // Dropping the table makes the write fail while the window still opens; the braces destroy
        // the query before the window is opened.
        ASSERT_TRUE(q.exec("drop table qavo_sjzd"));
    }
    whenModal<QDialog>([&](QDialog* d) {
        type(d, "DBEdit1", "100");
        type(d, "DBEdit2", "150");
        type(d, "DBEdit3", "mmHg");
        gui::MessageBox::setNextAnswer(true);
        click(d, "Myspb_bc");
        ASSERT_EQ(gui::MessageBox::shown().size(), 2u) << "the confirmation, then the failure";
        const gui::MessageBox::Shown& m = gui::MessageBox::shown().back();
        EXPECT_EQ(m.icon, gui::MessageBox::Icon::Error);
        EXPECT_FALSE(m.text.isEmpty());
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(boxText(d, "DBEdit1"), "100");
        EXPECT_EQ(boxText(d, "DBEdit2"), "150");
        EXPECT_EQ(boxText(d, "DBEdit3"), "mmHg");
        click(d, "Myspb_gb");
    });
    // With the table gone the returned text is the bare separator "-", the join of an empty
    // minimum, maximum and unit.
    EXPECT_EQ(dm().EditReferenceValue("qavo_tgjc", "shousy"), "-");
}

// The display text column is 20 wide: a range whose text is longer is refused with the same
// Chinese message on both engines (PostgreSQL used to refuse it in English, SQLite to keep it).
TEST_P(ReferenceWindow, RangeTooLongForItsColumnIsRefusedAlikeOnBothEngines)
{
    // The display text is counted in characters: "150-420umol/L" has 13; "1000.25-1400.75mmol/L"
    // has 21 and is refused; dropping the unit's last letter gives 20, which is kept, so 20 itself
    // is allowed; "-" with 20 Chinese characters makes 21 and is refused like any other.
    const struct
    {
        const char *min, *max, *unit;
        bool saved;
    } cases[] = {
        {"150", "420", "umol/L", true},                              // 13 characters
        {"1000.25", "1400.75", "mmol/L", false},                     // 21 characters
        {"1000.25", "1400.75", "mmol/", true},                       // 20 characters
        {"", "", "一二三四五六七八九十一二三四五六七八九十", false}, // "-" and 20
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        gui::MessageBox::clearShown();
        const std::optional<Row> before = storedRow(db(), "xuens");
        // The text the window builds, used for the refusal message together with its length from
        // expected.size().
        const QString expected = QString(c.min) + "-" + c.max + QString(c.unit);
        whenModal<QDialog>([&](QDialog* d) {
            type(d, "DBEdit1", c.min);
            type(d, "DBEdit2", c.max);
            type(d, "DBEdit3", QString(c.unit));
            if (c.saved)
                gui::MessageBox::setNextAnswer(true);
            click(d, "Myspb_bc");
            if (!c.saved) {
                EXPECT_EQ(
                    shownMessages(),
                    QStringList{QStringLiteral("E 错误提示 参考值“%1”共%2个字符,超过了20个字符,"
                                               "请缩短单位或数值!")
                                    .arg(expected)
                                    .arg(expected.size())});
                EXPECT_TRUE(d->isVisible());
                click(d, "Myspb_gb");
            }
        });
        // The return value is not needed here; the stored row tells whether the range was written.
        dm().EditReferenceValue("qavo_tgjc", "xuens");
        const std::optional<Row> after = storedRow(db(), "xuens");
        ASSERT_TRUE(after);
        if (c.saved) {
            // A saved range shows only the confirmation question.
            EXPECT_EQ(shownMessages().size(), 1) << "the confirmation";
            EXPECT_EQ(after->text, expected);
        } else {
            EXPECT_EQ(after->text, before->text);
        }
    }
}

// What an administrator types is checked before anything is written: a lower limit above the
// upper one, a limit no person can have (a unit slip), and "否" to the confirmation.
TEST_P(ReferenceWindow, ImpossibleRangesAreRefusedAndTheSaveIsConfirmed)
{
    const std::optional<Row> before = storedRow(db(), "zongdgc");
    ASSERT_TRUE(before);
    // Two ranges are refused before any question, a minimum of 6 above a maximum of 5.2 and a
    // maximum of 52 outside the range the message names; the third reaches the question and is
    // answered No.
    const struct
    {
        const char* what;
        const char *min, *max;
        bool asked; // refused before the confirmation, or answered "否"
        QString message;
    } cases[] = {
        {"minimum above maximum", "6", "5.2", false,
         u"E 错误提示 最小值6大于最大值5.2，请检查!"_qs},
        {"maximum no person has", "2.84", "52", false,
         u"E 错误提示 最大值“52”超出了总胆固醇可能的数值范围（0.5-30 mmol/L），请检查数值和单位！"_qs},
        {"answered 否", "3", "5", true, u"Q 参考值 确实要把参考值改为“3-5mmol/L”吗？"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gui::MessageBox::clearShown();
        whenModal<QDialog>([&](QDialog* d) {
            type(d, "DBEdit1", c.min);
            type(d, "DBEdit2", c.max);
            if (c.asked)
                gui::MessageBox::setNextAnswer(false);
            click(d, "Myspb_bc");
            // One message either way, and the window stays open for correction until closed.
            EXPECT_EQ(shownMessages(), QStringList{c.message});
            EXPECT_TRUE(d->isVisible());
            click(d, "Myspb_gb");
        });
        dm().EditReferenceValue("qavo_tgjc", "zongdgc");
        const std::optional<Row> after = storedRow(db(), "zongdgc");
        ASSERT_TRUE(after);
        EXPECT_EQ(after->text, before->text);
        EXPECT_DOUBLE_EQ(after->max.toDouble(), before->max.toDouble());
    }
    // The waist of either sex may keep its lower limit of 0 (no lower limit).
    whenModal<QDialog>([&](QDialog* d) {
        type(d, "DBEdit1", "0");
        type(d, "DBEdit2", "90");
        gui::MessageBox::setNextAnswer(true);
        click(d, "Myspb_bc");
    });
    gui::MessageBox::clearShown();
    // The returned text keeps the 0 lower bound, with the unit the window opened with.
    EXPECT_EQ(dm().EditReferenceValue("qavo_tgjc", "yaow_nan"), "0-90cm");
    gui::MessageBox::clearShown();
}

OVANTIS_ON_EVERY_ENGINE(ReferenceWindow);
