/*
 * Lets one instance of the program run: the claim takes the link from the command line and is
 * settled before any UI is prepared, so other launches end early.
 */
#include "application.h"
#include "platform/app_link_source.h"
#include "platform/single_instance.h"

#include <QGuiApplication>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    korvantis::SingleInstance instance;
    using Claim = korvantis::SingleInstance::Claim;
    const Claim claim =
        instance.claim(korvantis::AppLinkSource::linkFromArguments(app.arguments()));
    if (claim != Claim::First)
        return claim == Claim::HandedOff ? EXIT_SUCCESS : EXIT_FAILURE;
    korvantis::Application::prepareUiRuntime();

    korvantis::Application application(korvantis::Application::defaultEnvFilePath(),
                                       korvantis::Platform::desktop());
    // Connected before start(), so a link the instance reports during start-up already reaches the
    // link source.
    QObject::connect(&instance, &korvantis::SingleInstance::linkReceived, &application.linkSource(),
                     &korvantis::AppLinkSource::deliver);
    if (!application.start())
        return EXIT_FAILURE;
    return QGuiApplication::exec();
}
