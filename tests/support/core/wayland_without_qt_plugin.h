#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A Wayland desktop as it is where Qt's Wayland platform plugin (the
// package qt6-wayland) is not installed: a compositor's socket that takes
// connections (nobody answers on it), and a mount namespace of the
// program's own in which Qt's platform plugin folder holds every plugin of
// Qt's but Wayland's. The namespace and its mount go with the program; the
// socket and the folders go with this object.
class WaylandWithoutQtPlugin {
public:
    WaylandWithoutQtPlugin();
    ~WaylandWithoutQtPlugin();
    WaylandWithoutQtPlugin(const WaylandWithoutQtPlugin&) = delete;
    WaylandWithoutQtPlugin& operator=(const WaylandWithoutQtPlugin&) = delete;

    // Why it cannot be had here (not root, no mount namespaces, no Qt
    // plugins to copy); empty when it can.
    QString unavailable() const { return unavailable_; }
    // The compositor's socket, by its full path: the value for
    // WAYLAND_DISPLAY.
    QString socketPath() const;
    // What runs `command` in the namespace: put before it.
    QStringList wrapper() const;

private:
    QTemporaryDir folder_;
    QString pluginFolder_; // Qt's own
    int socket_ = -1;
    QString unavailable_;
};
