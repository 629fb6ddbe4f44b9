// Saves new assessments through the program's own save path, as one workstation would, and
// prints one line per save: "ok <assessment number>" or "fail <reason>". While the database
// cannot be reached, the program holds the operator's click back with a message; the worker
// then prints "wait <reason>" and, as an operator would, tries the same save again a little
// later. Used by the tests of simultaneous saves and by the soak benchmark.
//
//   ovantis-save-worker INI RECORD_NUMBER COUNT [PAUSE_MS]

#include "QuestionnaireData.h"
#include "Settings.h"
#include "TDM.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

using namespace ovantis;

// An operator who is not the administrator: saving and finishing an open assessment is open to
// every operator.
static const Operator kNurse{QStringLiteral("nurse1"), QStringLiteral("护士")};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: ovantis-save-worker INI RECORD_NUMBER COUNT [PAUSE_MS]\n");
        return 2;
    }
    const QString bh = args.at(2);
    const int count = args.at(3).toInt();
    const int pauseMs = args.size() > 4 ? args.at(4).toInt() : 0;
    TDM dm;
    QString error;
    if (!dm.open(ConnectionSettings::load(args.at(1)), &error)) {
        std::printf("fail-open %s\n", qPrintable(error));
        return 1;
    }
    records::QuestionnaireData data(dm);
    for (int i = 0; i < count; ++i) {
        error.clear();
        // What the program does when the operator clicks "保存".
        if (!dm.ensureConnected(&error)) {
            std::printf("wait %s\n", qPrintable(error.simplified()));
            std::fflush(stdout);
            QThread::msleep(200);
            --i;
            continue;
        }
        data.createNew(bh);
        data.setValue(QStringLiteral("qavo_tgjc"), QStringLiteral("sheng"), 1.70);
        data.setValue(QStringLiteral("qavo_tgjc"), QStringLiteral("tiz"), 60 + i % 30);
        const records::AssessmentResult saved = data.save(kNurse, bh);
        if (saved)
            std::printf("ok %d\n", data.ADODS_qavoid().keyQavoId.toInt());
        else
            std::printf("fail %s\n", qPrintable(records::resultMessage(saved).simplified()));
        std::fflush(stdout);
        if (pauseMs > 0)
            QThread::msleep(pauseMs);
    }
    return 0;
}
