# The Debian package, made by `make deb` (CPack's DEB generator, installed under /usr). Its
# dependencies are what dpkg-shlibdeps finds the binaries linked against, nothing more; the
# binaries are stripped, the manual page is compressed, and the copyright and changelog files are
# where Debian's policy puts them. Only this generator reads these variables.
set(CPACK_DEBIAN_PACKAGE_NAME votamberlit)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorran-programs & Pelomir labs <votamberlit@quorran-programs.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window draws in Tahoma, which Debian ships in fonts-wine; it works without it, in another
# sans serif.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, xdg-utils")
# votamberlit-dask, the driver for a Dask cluster, is a Python script over Dask's distributed
# scheduler; the rest of the package needs neither.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3, python3-distributed")
# The summary line is CPACK_PACKAGE_DESCRIPTION_SUMMARY; CPack indents these lines itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "VoTamberlit reads a text file and keeps of each line only the part that lies
between a prefix and a suffix, described by one template in which a delimiter
stands for the part kept, and writes the cut lines to a result file that is
replaced or appended to, all or nothing.

The package holds the window (votamberlit) and the command-line filter
votamberlit-cut, with its manual page and bash completion.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
