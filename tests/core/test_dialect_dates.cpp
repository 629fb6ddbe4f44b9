// Reading stored dates: every form the engines and older databases hand back, and text that is
// no date.

#include "Dialect.h"

#include <QDateTime>
#include <QVariant>
#include <gtest/gtest.h>

using namespace ovantis;

TEST(DialectDates, ReadsTheStoredFormsByPosition)
{
    struct Case
    {
        const char* text;
        QDateTime expected; // invalid: no date
    };
    // The leap day 2024-02-29 is a valid date, so the "2023-02-29" case below can only be refused
    // because that day does not exist in 2023.
    const QDate day(2024, 2, 29);
    // Accepted forms: the date alone, or the date plus a space or "T" and hours:minutes, optional
    // seconds and optional three-digit milliseconds, with blanks around the whole text allowed. A
    // bare date reads as midnight, and ".000" reads the same as no milliseconds.
    const Case cases[] = {
        {"2024-02-29 23:59:58.907", QDateTime(day, QTime(23, 59, 58, 907))},
        {"2024-02-29T23:59:58.907", QDateTime(day, QTime(23, 59, 58, 907))}, // older SQLite
        {"2024-02-29 07:05:09", QDateTime(day, QTime(7, 5, 9))},
        {"2024-02-29T07:05:09", QDateTime(day, QTime(7, 5, 9))},
        {"2024-02-29 07:05", QDateTime(day, QTime(7, 5))},
        {"2024-02-29", QDateTime(day, QTime(0, 0))},
        {"  2024-02-29 07:05:09.000 ", QDateTime(day, QTime(7, 5, 9))},
        {"0001-01-01 00:00:00.000", QDateTime(QDate(1, 1, 1), QTime(0, 0))},
        // Not a date: impossible days and times, missing or extra digits, other separators,
        // zones, digits that are not ASCII.
        {"2023-02-29", {}},
        {"2024-13-01", {}},
        {"2024-04-31 10:00", {}},
        {"2024-02-29 24:00:00", {}},
        {"2024-02-29 10:60", {}},
        {"2024-02-29 10:20:61", {}},
        {"2024-2-29", {}},
        {"2024-02-29 7:05:09", {}},
        {"2024-02-29 07:05:09.12", {}},
        {"2024-02-29 07:05:09.1234", {}},
        {"2024-02-29 07:05:09,123", {}},
        {"2024-02-29 07", {}},
        {"2024-02-29  07:05", {}},
        {"2024-02-29x07:05", {}},
        {"2024/02/29", {}},
        {"20240229", {}},
        {"-2024-02-29", {}},
        {"2024-02-29T07:05:09Z", {}},
        {"2024-02-29T07:05:09+08:00", {}},
        {"２０２４-02-29", {}},
        {"2024-0a-29", {}},
        {"", {}},
        {"未填", {}},
    };
    // Validity is compared for every case. Value and time spec are compared only when a date is
    // expected, because two invalid QDateTime values need no further check.
    for (const Case& c : cases) {
        const QDateTime read = dialect::readDateTime(QString::fromUtf8(c.text));
        EXPECT_EQ(read.isValid(), c.expected.isValid()) << c.text;
        if (c.expected.isValid()) {
            EXPECT_EQ(read, c.expected) << c.text;
            // A read value must be local time, not UTC or an offset, so it equals a QDateTime
            // built from the same date and time.
            EXPECT_EQ(read.timeSpec(), Qt::LocalTime) << c.text;
        }
    }
}

TEST(DialectDates, ReadsWhatTheDriversHandBack)
{
    // 999 ms in the last second of the day checks that a driver's value keeps its milliseconds and
    // does not roll into the next day.
    const QDateTime when(QDate(2025, 6, 15), QTime(23, 59, 59, 999));
    EXPECT_EQ(dialect::readDateTime(QVariant(when)), when);
    // A driver that hands back a QDate gives that day at midnight.
    EXPECT_EQ(dialect::readDateTime(QVariant(when.date())), QDateTime(when.date(), QTime(0, 0)));
    // The stored form written by storedDateTime must read back as the same value.
    EXPECT_EQ(dialect::readDateTime(dialect::storedDateTime(when)), when);
    EXPECT_FALSE(dialect::readDateTime(QVariant()).isValid());
    // A null QVariant of string type must read as no date, the same as an empty QVariant.
    EXPECT_FALSE(dialect::readDateTime(QVariant(QMetaType(QMetaType::QString))).isValid());
    // A stored "T" form is shown with a space and without its milliseconds.
    EXPECT_EQ(dialect::displayDateTime(QStringLiteral("2025-06-15T08:00:00.000")),
              QStringLiteral("2025-06-15 08:00:00"));
    // Text that does not read as a date is shown unchanged.
    EXPECT_EQ(dialect::displayDateTime(QStringLiteral("不是日期")), QStringLiteral("不是日期"));
}
