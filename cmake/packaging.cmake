# The Debian package: `make package` (tools/build-package.sh) builds it in a
# build of its own with Debian's compiler and linker flags; `cpack -G DEB`
# in any build folder packs what `cmake --install` installs, under /usr,
# with the library dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvwin)
# All four parts of the version: CPack would take only the first three.
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Orvanta Softworks")
set(CPACK_PACKAGE_CONTACT "Orvanta Packaging Team <packaging@orvanta.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The extended description; CPack puts the summary above it and formats it
# as the control file wants (paragraphs apart by " .").
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
The companion program of the Orvanta operating system's installation CD.
It presents Orvanta and the steps of its installation in a main window with
six sections, shows the CD's three readme documents in a viewer, creates
the bootable installation diskettes by starting the CD's diskette writer,
and shows a product information dialog. Everything that varies from one CD
to another comes from the CD's settings file, orvwin.ini. Started from the
desktop's menu, the program finds the mounted installation CD by itself.

The package also holds the diskette writer, orvwin-diskwriter, which writes
a diskette image to drive A: or B: and verifies it.]=])
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.orvanta.example.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows are laid out for the metrics of Liberation Sans; the libraries
# found by dpkg-shlibdeps come on top of this.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
# The writer asks udisks2 (with polkit) to open and unmount a drive for an
# ordinary user; it works without them for a user who may open the device.
# On a Wayland desktop Qt draws the windows natively only with its Wayland
# platform plugin; without it they run through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udisks2, polkitd, qt6-wayland")
set(CPACK_STRIP_FILES ON)
# Control files as dpkg makes them (the installed folders' permissions are
# set in the top CMakeLists.txt, before the first install rule).
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
