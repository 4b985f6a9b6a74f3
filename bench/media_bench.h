#pragma once

// What the media benchmarks share: their options (the video played, the demo's clip by default,
// and whole-number counts) and a wait that runs the event loop as the program does.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace bench {

// A whole-number option: --name n, `fallback` when absent, never below `minimum`.
struct CountOption
{
    QString name;
    QString description;
    int fallback = 0;
    int minimum = 0;
};

struct MediaOptions
{
    QString file;
    QHash<QString, int> counts;
    int count(const QString& name) const { return counts.value(name); }
};

// Parses the command line: --file (the video played) and the counts given.
inline MediaOptions parseMediaOptions(const QCoreApplication& app,
                                      const QList<CountOption>& countOptions)
{
    using namespace Qt::StringLiterals;
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({u"file"_s, u"The video to play."_s, u"path"_s,
                      QStringLiteral(KORVANTIS_SOURCE_DIR
                                     "/backend/demo/storage/attachments/demo/moments/waves.mp4")});
    for (const CountOption& option : countOptions)
        parser.addOption(
            {option.name, option.description, u"n"_s, QString::number(option.fallback)});
    parser.process(app);
    MediaOptions options{parser.value(u"file"_s), {}};
    for (const CountOption& option : countOptions)
        options.counts.insert(option.name,
                              std::max(option.minimum, parser.value(option.name).toInt()));
    return options;
}

// Runs the event loop until `done` holds or `limitMs` passed; whether it held. Each turn is an
// event loop of its own, as under the program's exec(): objects deleted later (a page a Loader
// let go) are deleted, which processEvents() called from main() never does. The loop sleeps
// between events, so waiting costs no CPU time of the thread.
inline bool spinUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

inline void spinFor(int ms)
{
    spinUntil([] { return false; }, ms);
}

} // namespace bench
