pragma Singleton
import QtQuick
import QtQuick.Controls

// Route changes on the root route stack with the entrance each route is specified with. The
// caller names the entrance; VeltoApp's stack transitions read it while the change starts.
// Pages are always given as URLs: a component declared inside the page being left would die
// with that page, and the new page with it.
QtObject {
    id: routes

    // Entrances.
    readonly property string fromRight: "fromRight"
    readonly property string fromLeft: "fromLeft"
    readonly property string fromBottom: "fromBottom"
    readonly property string fade: "fade"

    // The entrance of the change that is starting; back to the default once it started.
    property string entrance: fromRight
    property int duration: 300
    property int easing: Easing.OutCubic

    function push(view, url, properties, kind, ms, curve) {
        if (!view)
            return null;
        _arm(kind, ms, curve);
        const page = view.push(url, properties ?? {}, StackView.PushTransition);
        _disarm();
        return page;
    }

    // target: the page to replace, or null for the whole stack.
    function replace(view, target, url, properties, kind, ms, curve) {
        if (!view)
            return null;
        _arm(kind, ms, curve);
        const page = view.replace(target, url, properties ?? {}, StackView.ReplaceTransition);
        _disarm();
        return page;
    }

    // Opens the mini chat sheet over the pane of the wide shell that holds `context` (any item of
    // it), else over its window, on the opener's `services`; values as MiniChatDrawer takes them.
    // The sheet, or null when `context` is in no window.
    function openMiniChat(context, services, values) {
        const window = context ? context.Window.window : null;
        if (!window)
            return null;
        const component = Qt.createComponent(Qt.resolvedUrl("../features/minichat/MiniChatDrawer.qml"));
        if (component.status !== Component.Ready) {
            console.warn("mini chat sheet:", component.errorString());
            return null;
        }
        // Owned by the opener, whose pane it opens over (EdgeDrawer), drawn on the window.
        const drawer = component.createObject(context, {
            parent: window.contentItem,
            services: services,
            values: values ?? {}
        });
        drawer.open();
        return drawer;
    }

    // Opens the e-mail code sign-in over the window that holds `context`, on `services`: the
    // way an account approved through the mobile app gets a backend session. Its code screen
    // goes on the window's route stack, and a verified code replaces that stack with the home
    // shell of the signed-in profile. The sheet, or null when `context` is in no window.
    function openEmailSignIn(context, services) {
        const window = context ? context.Window.window : null;
        if (!window)
            return null;
        const component = Qt.createComponent(Qt.resolvedUrl("../features/signin/EmailSignInSheet.qml"));
        if (component.status !== Component.Ready) {
            console.warn("e-mail sign-in sheet:", component.errorString());
            return null;
        }
        // The window's route stack: a child of its content, or of the item that fills it.
        let stack = null;
        const children = window.contentItem.children;
        for (let i = 0; i < children.length && !stack; ++i) {
            if (children[i].objectName === "routes")
                stack = children[i];
            const inner = children[i].children;
            for (let j = 0; j < inner.length && !stack; ++j) {
                if (inner[j].objectName === "routes")
                    stack = inner[j];
            }
        }
        const sheet = component.createObject(context, {
            parent: window.contentItem,
            services: services,
            routeStack: stack
        });
        sheet.open();
        return sheet;
    }

    // Leaves the page on top of `view`. A stack that holds only it (a tab's own pages in the wide
    // layout, which start empty) is cleared: it cannot pop its last page.
    function back(view) {
        if (!view)
            return;
        if (view.depth > 1)
            view.pop();
        else
            view.clear();
    }

    // Shows `text` in the snack bar of the page now on top of `view`, when that page has one
    // (the home page does): for a page that closed itself and what opened it.
    function tellTop(view, text) {
        const top = view ? view.currentItem : null;
        if (top && typeof top.showSnackBar === "function")
            top.showSnackBar(text);
    }

    function _arm(kind, ms, curve) {
        routes.entrance = kind ?? routes.fromRight;
        routes.duration = ms ?? 300;
        routes.easing = curve ?? Easing.OutCubic;
    }

    function _disarm() {
        _arm(fromRight, 300, Easing.OutCubic);
    }
}
