// korvantis-game-player: one game of the catalogue in GamePlayerPage, in a window of its own
// over the program's window. The program starts it when a person opens a game (see
// GamePlayerProcess); it ends when the page is left.
//   korvantis-game-player [--geometry x,y,width,height] <game as JSON>

#include "application.h"
#include "features/library/game_web_engine.h"
#include "utils/logging.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

namespace {
}

int main(int argc, char* argv[])
{
    korvantis::prepareGameWebEngine();
    QGuiApplication app(argc, argv);
    korvantis::Application::prepareUiRuntime();

    QCommandLineParser parser;
    const QCommandLineOption geometry(u"geometry"_s, u"The window to cover."_s,
                                      u"x,y,width,height"_s);
    parser.addOption(geometry);
    parser.addPositionalArgument(u"game"_s, u"The game as JSON."_s);
    parser.process(app);

    QJsonParseError error{};
    const QJsonDocument game =
        QJsonDocument::fromJson(parser.positionalArguments().value(0).toUtf8(), &error);
    const QString playUrl = game.object().value(u"playUrl"_s).toString();
    if (!game.isObject() || playUrl.isEmpty()) {
        qCCritical(lcGames) << "no game to play: expected the game as a JSON object with a "
                               "playUrl";
        return EXIT_FAILURE;
    }

    QQmlApplicationEngine engine;
    engine.setInitialProperties({{u"game"_s, game.object().toVariantMap()}});
    engine.load(QUrl(u"qrc:/qt/qml/Korvantis/features/library/GamePlayerWindow.qml"_s));
    auto* window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window)
        return EXIT_FAILURE;
    const QStringList rect = parser.value(geometry).split(u',');
    if (rect.size() == 4) {
        window->setGeometry(rect.at(0).toInt(), rect.at(1).toInt(), rect.at(2).toInt(),
                            rect.at(3).toInt());
    }
    window->show();
    return QGuiApplication::exec();
}
