#include "ui/qt/wayland_size_hints.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client-core.h>

namespace {

// xdg_toplevel's requests (xdg-shell, stable since version 1).
constexpr uint32_t setMaxSizeRequest = 7;
constexpr uint32_t setMinSizeRequest = 8;

} // namespace

void tellFixedSize(QWindow* window, QSize size)
{
    if (!window || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* toplevel =
        native ? static_cast<wl_proxy*>(native->nativeResourceForWindow(QByteArrayLiteral("xdg_toplevel"), window))
               : nullptr;
    if (!toplevel)
        return;
    // In the window's geometry, which holds the title bar and borders that
    // Qt draws itself where the compositor draws none. Applied with the
    // next commit, as every hint is.
    size = size.grownBy(window->frameMargins());
    wl_proxy_marshal_flags(toplevel, setMinSizeRequest, nullptr, wl_proxy_get_version(toplevel), 0, size.width(),
                           size.height());
    wl_proxy_marshal_flags(toplevel, setMaxSizeRequest, nullptr, wl_proxy_get_version(toplevel), 0, size.width(),
                           size.height());
}
