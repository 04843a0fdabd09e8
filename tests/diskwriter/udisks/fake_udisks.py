#!/usr/bin/python3
# A small stand-in for udisks2 on a private bus, for the tests of the
# writer's udisks2 client: a fixed set of drives, block devices and file
# systems, each with the answer the test needs, and a log of every request.
#
# Usage: fake_udisks.py TARGET_FILE LOG_FILE   (DBUS_SESSION_BUS_ADDRESS: the bus)
#
# OpenDevice on /dev/sdb hands out TARGET_FILE; on the other devices it
# answers with the error named in the table below, at once or after a
# while (as polkit does after its agent asked), or never. Test.RemoveObject(o)
# makes an object go away as an unplugged drive's does, and Test.PutBack(o)
# brings it back as it was, as the drive plugged in again. Test.Misbehave(mode)
# makes GetManagedObjects answer with another type ("strings",
# "other-map"), or never ("silent"); "" makes it answer again.
#
# A polkit Authority on the same bus answers CheckAuthorization as
# Test.Polkit(mode) says: "challenge" (a password would do), "no-challenge"
# (no password would), "silent" (never), "wrong-type" (another type); ""
# (the start) answers with an error.

import json
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

ROOT = "/org/freedesktop/UDisks2"
BLOCK = "org.freedesktop.UDisks2.Block"
DRIVE = "org.freedesktop.UDisks2.Drive"
PARTITION = "org.freedesktop.UDisks2.Partition"
FILESYSTEM = "org.freedesktop.UDisks2.Filesystem"
MANAGER = "org.freedesktop.DBus.ObjectManager"
ERROR = "org.freedesktop.UDisks2.Error."


def path(name):
    return dbus.ObjectPath(ROOT + "/" + name)


def drive(vendor, model, compatibility, removable):
    return {DRIVE: {
        "Vendor": dbus.String(vendor), "Model": dbus.String(model),
        "MediaCompatibility": dbus.Array(compatibility, signature="s"),
        "Removable": dbus.Boolean(removable), "MediaRemovable": dbus.Boolean(removable)}}


def block(device, drive_name, size, partition_of=None, mounted=None):
    interfaces = {BLOCK: {
        "Device": dbus.ByteArray(device.encode() + b"\0"),
        "Drive": path(drive_name) if drive_name else dbus.ObjectPath("/"),
        "Size": dbus.UInt64(size)}}
    if partition_of:
        interfaces[PARTITION] = {"Table": path(partition_of), "Number": dbus.UInt32(1)}
    if mounted is not None:
        interfaces[FILESYSTEM] = {"MountPoints": dbus.Array(
            [dbus.ByteArray(point.encode() + b"\0") for point in mounted], signature="ay")}
    return interfaces


OBJECTS = {
    "drives/usb_floppy": drive("TEAC", "FD-05PUB", ["floppy"], True),
    "block_devices/sdb": block("/dev/sdb", "drives/usb_floppy", 1474560, mounted=["/media/user/FLOPPY"]),
    "drives/empty_floppy": drive("Y-E DATA", "FlashBuster-U", ["floppy"], True),
    "block_devices/sdd": block("/dev/sdd", "drives/empty_floppy", 0),
    "drives/zip": drive("IOMEGA", "ZIP 100", ["floppy_zip"], True),
    "block_devices/sdc": block("/dev/sdc", "drives/zip", 100663296),
    "drives/no_kinds": drive("Generic", "Reader", [], True),
    "block_devices/sdj": block("/dev/sdj", "drives/no_kinds", 1474560),
    "drives/fixed_floppy": drive("Odd", "Fixed", ["floppy"], False),
    "block_devices/sdf": block("/dev/sdf", "drives/fixed_floppy", 1474560),
    "drives/disk": drive("ATA", "Disk", [], False),
    "block_devices/sda": block("/dev/sda", "drives/disk", 8000000000),
    "block_devices/sda1": block("/dev/sda1", "drives/disk", 7999000000, partition_of="block_devices/sda",
                                mounted=["/"]),
    "drives/card": drive("Generic", "Card reader", ["flash_sd"], True),
    "block_devices/sdk": block("/dev/sdk", "drives/card", 2949120),
    "block_devices/sdk1": block("/dev/sdk1", "drives/card", 2900000, partition_of="block_devices/sdk",
                                mounted=["/media/user/CARD"]),
    "block_devices/sde": block("/dev/sde", None, 1474560),
    "block_devices/sdg": block("/dev/sdg", None, 1474560),
    "block_devices/sdh": block("/dev/sdh", None, 1474560),
    "block_devices/sdi": block("/dev/sdi", None, 1474560),
    "block_devices/sdl": block("/dev/sdl", None, 1474560),
    "block_devices/sdm": block("/dev/sdm", None, 1474560),
    "block_devices/sdo": block("/dev/sdo", None, 1474560),
    # A "floppy drive" whose device is no absolute path.
    "drives/relative": drive("TEAC", "Relative", ["floppy"], True),
    "block_devices/relative": block("fd-relative.img", "drives/relative", 1474560),
    # A file system whose mount points come as strings, not byte strings.
    "block_devices/sdn": dict(block("/dev/sdn", None, 1474560), **{FILESYSTEM: {
        "MountPoints": dbus.Array(["/media/user/ODD"], signature="s")}}),
}

# The answer of OpenDevice for each device but /dev/sdb.
OPEN_ERRORS = {
    "/dev/sde": ("NotAuthorizedCanObtain", "Not authorized to perform operation"),
    "/dev/sdg": ("NotAuthorized", "Not authorized to perform operation"),
    "/dev/sdh": ("NotAuthorizedDismissed", "The authentication dialog was dismissed"),
    "/dev/sdi": ("Failed", "Error opening device /dev/sdi: Device or resource busy"),
    # What polkit answers once the agent asked and the password was not
    # accepted: its policy's refusal, after a while.
    "/dev/sdl": ("NotAuthorized", "Not authorized to perform operation"),
}
# /dev/sdo opens once polkit's agent has asked for the password and had it.
OPEN_DELAYS_MS = {"/dev/sdl": 1500, "/dev/sdo": 700}
OPEN_NEVER = {"/dev/sdm"}

# GetManagedObjects' answer in each Test.Misbehave mode: None, none at all.
WRONG_ANSWERS = {
    "strings": lambda: dbus.Array(["/org/freedesktop/UDisks2/drives/x"], signature="s"),
    "other-map": lambda: dbus.Dictionary({path("drives/x"): dbus.Array(["x"], signature="s")}, signature="oas"),
    "silent": lambda: None,
}

# The answer of Unmount for each file system; the others unmount.
UNMOUNT_ERRORS = {
    "block_devices/sdk1": ("DeviceBusy", "Error unmounting /dev/sdk1: target is busy"),
}


class Failure(dbus.DBusException):
    def __init__(self, name, message):
        super().__init__(message, name=ERROR + name)


class FakeUDisks(dbus.service.Object):
    def __init__(self, bus, target, log):
        super().__init__(bus, ROOT)
        self.target = target
        self.log = log
        self.mode = ""
        self.polkit = ""
        self.removed = {}

    def record(self, method, rel, options):
        with open(self.log, "a") as log:
            log.write(json.dumps({"method": method, "object": rel,
                                  "options": {str(k): (bool(v) if isinstance(v, dbus.Boolean) else int(v)
                                                       if isinstance(v, (dbus.Int32, dbus.UInt32)) else str(v))
                                              for k, v in options.items()}}) + "\n")

    @dbus.service.method(MANAGER, in_signature="", out_signature=None, async_callbacks=("reply", "error"))
    def GetManagedObjects(self, reply, error):
        if self.mode:
            answer = WRONG_ANSWERS[self.mode]()
            if answer is not None:
                reply(answer)
            return
        reply(dbus.Dictionary({path(name): interfaces for name, interfaces in OBJECTS.items()},
                              signature="oa{sa{sv}}"))

    @dbus.service.method("org.orvwin.Test", in_signature="s", out_signature="")
    def Misbehave(self, mode):
        self.mode = mode

    @dbus.service.method("org.orvwin.Test", in_signature="s", out_signature="")
    def Polkit(self, mode):
        self.polkit = mode

    @dbus.service.signal(MANAGER, signature="oa{sa{sv}}")
    def InterfacesAdded(self, object_path, interfaces):
        pass

    @dbus.service.signal(MANAGER, signature="oas")
    def InterfacesRemoved(self, object_path, interfaces):
        pass

    @dbus.service.method("org.orvwin.Test", in_signature="s", out_signature="")
    def RemoveObject(self, name):
        interfaces = OBJECTS.pop(name)
        self.removed[name] = interfaces
        self.InterfacesRemoved(path(name), dbus.Array(list(interfaces), signature="s"))

    @dbus.service.method("org.orvwin.Test", in_signature="s", out_signature="")
    def PutBack(self, name):
        OBJECTS[name] = self.removed.pop(name)
        self.InterfacesAdded(path(name), OBJECTS[name])

    @dbus.service.method("org.orvwin.Test", in_signature="s", out_signature="")
    def AddDrive(self, name):
        OBJECTS["drives/" + name] = drive("TEAC", "FD-05PUB", ["floppy"], True)
        self.InterfacesAdded(path("drives/" + name), OBJECTS["drives/" + name])


class FakeAuthority(dbus.service.Object):
    def __init__(self, bus, manager):
        super().__init__(bus, "/org/freedesktop/PolicyKit1/Authority")
        self.manager = manager

    @dbus.service.method("org.freedesktop.PolicyKit1.Authority", in_signature="(sa{sv})sa{ss}us",
                         out_signature=None, async_callbacks=("reply", "error"))
    def CheckAuthorization(self, subject, action, details, flags, cancellation, reply, error):
        kind, facts = subject
        self.manager.record("CheckAuthorization", action, dict(facts, kind=kind, flags=flags))
        mode = self.manager.polkit
        if mode == "silent":
            return
        if mode == "wrong-type":
            reply(dbus.String("yes"))
        elif mode in ("challenge", "no-challenge"):
            reply(dbus.Struct((dbus.Boolean(False), dbus.Boolean(mode == "challenge"),
                               dbus.Dictionary({}, signature="ss")), signature="bba{ss}"))
        else:
            error(dbus.DBusException("no such authority here", name="org.freedesktop.PolicyKit1.Error.Failed"))


class FakeBlocks(dbus.service.FallbackObject):
    """Every block device and file system: the objects below block_devices."""

    def __init__(self, bus, manager):
        super().__init__(bus, ROOT + "/block_devices")
        self.manager = manager

    @dbus.service.method(BLOCK, in_signature="sa{sv}", out_signature="h", rel_path_keyword="rel",
                         async_callbacks=("reply", "error"))
    def OpenDevice(self, mode, options, rel, reply, error):
        name = "block_devices" + rel
        self.manager.record("OpenDevice", name, dict(options, mode=mode))
        device = bytes(OBJECTS[name][BLOCK]["Device"]).rstrip(b"\0").decode()
        if device in OPEN_NEVER:
            return

        def answer():
            if device in OPEN_ERRORS:
                error(Failure(*OPEN_ERRORS[device]))
            else:
                fd = os.open(self.manager.target, os.O_RDWR)
                reply(dbus.types.UnixFd(fd))
                os.close(fd)
            return False

        if device in OPEN_DELAYS_MS:
            GLib.timeout_add(OPEN_DELAYS_MS[device], answer)
        else:
            answer()

    @dbus.service.method(FILESYSTEM, in_signature="a{sv}", out_signature="", rel_path_keyword="rel")
    def Unmount(self, options, rel):
        name = "block_devices" + rel
        self.manager.record("Unmount", name, options)
        if name in UNMOUNT_ERRORS:
            raise Failure(*UNMOUNT_ERRORS[name])
        OBJECTS[name][FILESYSTEM]["MountPoints"] = dbus.Array([], signature="ay")


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    manager = FakeUDisks(bus, sys.argv[1], sys.argv[2])
    blocks = FakeBlocks(bus, manager)
    authority = FakeAuthority(bus, manager)
    polkit = dbus.service.BusName("org.freedesktop.PolicyKit1", bus)
    # The name last: the test waits for it, and everything is there then.
    name = dbus.service.BusName("org.freedesktop.UDisks2", bus)
    GLib.MainLoop().run()
    del name, blocks, authority, polkit


if __name__ == "__main__":
    main()
