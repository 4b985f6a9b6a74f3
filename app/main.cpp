#include "application.h"
#include "screens/game_web_engine.h"

#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(KorvantisPlugin)

int main(int argc, char* argv[])
{
    korvantis::prepareGameWebEngine();
    QGuiApplication app(argc, argv);
    korvantis::Application::prepareUiRuntime();

    korvantis::Application application(korvantis::Application::defaultEnvFilePath(),
                                       korvantis::Platform::desktop());
    if (!application.start())
        return EXIT_FAILURE;
    return QGuiApplication::exec();
}
