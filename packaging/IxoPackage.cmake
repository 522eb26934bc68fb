# The Debian package, made by CPack from the install rules (scripts/package).
# Its dependencies are read from the binaries by dpkg-shlibdeps; the ones the
# binaries do not name are listed here.
set(IXO_PACKAGE_MAINTAINER "Quorvane Ixo maintainers <ixo@quorvane.com>" CACHE STRING
    "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane-ixo)
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${IXO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL https://quorvane.com/ixo)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for the API contracts of a Quorvane backend")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvane Ixo keeps the API contracts that a Quorvane backend holds for the projects of a
corporation: REST endpoints and GraphQL operations with their request and response shapes,
their examples, and the sync targets whose GraphQL schema the backend reads.
Access keys and session tokens are kept in the system keychain (Secret Service).")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# QtKeychain opens libsecret at run time, and the window's icon is drawn by
# Qt Svg's icon engine plug-in: no binary names either.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsecret-1-0, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager, fonts-noto-color-emoji, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
