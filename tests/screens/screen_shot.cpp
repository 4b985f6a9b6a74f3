// Renders one QML view of the Korvantis module into PNG files, one per window size:
//   korvantis-screenshot --env FILE --out DIR [--name NAME] [--size WxH]... [--wait MS]
//                        [--props JSON] [--light] [--hold-startup] File.qml
// A screen (an Item) is pushed onto a route stack in a window like the root view's, so that
// StackView.view, Ui scaling and Theme work as in the program; a window (VeltoApp.qml) is shown
// as it is; a popup is opened over an empty window of that kind. The backend is the one the .env
// file names; the secure store lives in memory.

#include "application.h"
#include "test_platform.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

const QByteArray Frame = R"(
import QtQuick
import QtQuick.Controls
import Korvantis

ApplicationWindow {
    id: window
    visible: true
    color: Theme.screenBackground
    font.family: Theme.fontFamily
    Binding { target: Ui; property: "windowWidth"; value: window.width }
    Binding { target: Ui; property: "windowHeight"; value: window.height }
    StackView { id: routes; objectName: "routes"; anchors.fill: parent }
    function pushScreen(url, properties) {
        return routes.push(url, properties, StackView.Immediate) !== null;
    }
}
)";

struct Size
{
    int width;
    int height;
};

std::optional<Size> parseSize(const QString& text)
{
    const QStringList parts = text.split(u'x');
    bool okWidth = false;
    bool okHeight = false;
    const Size size{parts.value(0).toInt(&okWidth), parts.value(1).toInt(&okHeight)};
    if (parts.size() != 2 || !okWidth || !okHeight || size.width <= 0 || size.height <= 0)
        return std::nullopt;
    return size;
}

// Loads the view at one size and saves the window's picture; false (reported) on any failure.
bool render(const QString& file, const QVariantMap& properties, Size size, int waitMs,
            const QString& outPath)
{
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    const QUrl url(u"qrc:/qt/qml/Korvantis/"_s + file);
    QQmlComponent probe(&engine, url);
    if (!probe.isReady()) {
        qCritical().noquote() << probe.errorString();
        return false;
    }

    std::unique_ptr<QObject> root;
    std::unique_ptr<QObject> popup;
    QQuickWindow* window = nullptr;
    QQmlComponent frame(&engine);
    frame.setData(Frame, QUrl(u"qrc:/screenshot-frame.qml"_s));
    std::unique_ptr<QObject> made(probe.createWithInitialProperties(properties));
    if (!made) {
        qCritical().noquote() << probe.errorString();
        return false;
    }
    if (qobject_cast<QQuickWindow*>(made.get())) {
        root = std::move(made);
        window = qobject_cast<QQuickWindow*>(root.get());
    } else if (made->inherits("QQuickPopup")) {
        // A sheet or drawer: opened over the empty frame.
        root.reset(frame.create());
        window = qobject_cast<QQuickWindow*>(root.get());
        if (!window) {
            qCritical().noquote() << frame.errorString();
            return false;
        }
        made->setProperty("parent", QVariant::fromValue<QObject*>(window->contentItem()));
        QMetaObject::invokeMethod(made.get(), "open");
        popup = std::move(made);
    } else {
        // A screen: the stack builds its own instance, as the program's routes do.
        made.reset();
        root.reset(frame.create());
        window = qobject_cast<QQuickWindow*>(root.get());
        if (!window) {
            qCritical().noquote() << frame.errorString();
            return false;
        }
        QVariant pushed;
        QMetaObject::invokeMethod(root.get(), "pushScreen", Q_RETURN_ARG(QVariant, pushed),
                                  Q_ARG(QVariant, url), Q_ARG(QVariant, properties));
        if (!pushed.toBool()) {
            qCritical().noquote() << "cannot push" << file;
            return false;
        }
    }
    window->resize(size.width, size.height);
    window->show();
    QTest::qWait(waitMs);
    const QImage picture = window->grabWindow();
    if (picture.isNull() || !picture.save(outPath)) {
        qCritical().noquote() << "cannot save" << outPath;
        return false;
    }
    qInfo().noquote() << "wrote" << outPath;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication gui(argc, argv);
    Application::prepareUiRuntime();

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({
        {u"env"_s, u"The .env file naming the backend."_s, u"file"_s},
        {u"out"_s, u"Output folder."_s, u"dir"_s, u"."_s},
        {u"name"_s, u"File name stem (default: the QML file's)."_s, u"name"_s},
        {u"size"_s, u"Window size WxH; repeatable."_s, u"size"_s},
        {u"wait"_s, u"Milliseconds to let the view settle."_s, u"ms"_s, u"1500"_s},
        {u"props"_s, u"Initial properties as a JSON object."_s, u"json"_s, u"{}"_s},
        {u"light"_s, u"Light theme instead of dark."_s},
        {u"hold-startup"_s, u"Leave the core initialisation unfinished (the splash stays)."_s},
    });
    parser.addPositionalArgument(u"file"_s, u"QML file of the module, e.g. SplashScreen.qml"_s);
    parser.process(gui);
    if (parser.positionalArguments().size() != 1) {
        qCritical("exactly one QML file is needed");
        return 2;
    }
    const QString file = parser.positionalArguments().constFirst();
    QJsonParseError jsonError;
    const QJsonDocument props =
        QJsonDocument::fromJson(parser.value(u"props"_s).toUtf8(), &jsonError);
    if (!props.isObject()) {
        qCritical().noquote() << "--props is not a JSON object:" << jsonError.errorString();
        return 2;
    }
    QList<Size> sizes;
    const QStringList sizeTexts =
        parser.isSet(u"size"_s) ? parser.values(u"size"_s) : QStringList{u"390x844"_s};
    for (const QString& text : sizeTexts) {
        const auto size = parseSize(text);
        if (!size) {
            qCritical().noquote() << "bad --size" << text;
            return 2;
        }
        sizes.append(*size);
    }

    test::TestApplication app(parser.value(u"env"_s));
    if (parser.isSet(u"light"_s))
        app.app().themeNotifier()->toggle();
    if (!parser.isSet(u"hold-startup"_s))
        app.app().appStartup()->assign(app.app()._initializeCoreServices());
    for (int waited = 0; !parser.isSet(u"hold-startup"_s) &&
                         !app.app().appStartup()->isFinished() && waited < 15000;
         waited += 50)
        QTest::qWait(50);

    const QString stem =
        parser.isSet(u"name"_s) ? parser.value(u"name"_s) : QFileInfo(file).completeBaseName();
    QDir().mkpath(parser.value(u"out"_s));
    bool ok = true;
    for (const Size& size : sizes) {
        const QString out =
            QDir(parser.value(u"out"_s))
                .filePath(u"%1-%2x%3.png"_s.arg(stem).arg(size.width).arg(size.height));
        ok = render(file, props.object().toVariantMap(), size, parser.value(u"wait"_s).toInt(),
                    out) &&
             ok;
    }
    return ok ? 0 : 1;
}
