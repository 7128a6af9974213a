# The Debian package of Trimvale (cpack -G DEB in the build folder; scripts/package-deb.sh).
# dpkg-shlibdeps settles the libraries' packages; the Debian tools the programs run are named
# below, since no library link shows them.
set(CPACK_PACKAGE_NAME trimvale)
set(CPACK_PACKAGE_VENDOR "Trimvale")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "media player and lossless cutter")
# Lines of at most 72 characters: Debian shows the extended description as it is.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Trimvale plays audio and video files and saves marked stretches of them\n"
  "as new files without re-encoding: MP3, MPEG, Windows Media, RealMedia,\n"
  "Ogg Vorbis, Ogg Media, WAV, MIDI and elementary audio streams are cut,\n"
  "split, joined and tagged. The console program trimvale-cut does the same\n"
  "from the command line. The interface is in Traditional Chinese.")
set(CPACK_PACKAGE_CONTACT "Trimvale developers <trimvale@users.noreply.github.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/trimvale/trimvale")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# The Debian revision comes from the newest entry of packaging/changelog ("trimvale (0.1-1) ..."),
# so the package's version and the changelog it carries cannot disagree on it. An entry for
# another upstream version is reported here and refused by scripts/package-deb.sh.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog TRIMVALE_CHANGELOG_HEAD LIMIT_COUNT 1)
if(TRIMVALE_CHANGELOG_HEAD MATCHES "^trimvale \\(([^()]+)-([^()-]+)\\) ")
  set(TRIMVALE_CHANGELOG_UPSTREAM ${CMAKE_MATCH_1})
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})
  if(NOT TRIMVALE_CHANGELOG_UPSTREAM STREQUAL PROJECT_VERSION)
    message(WARNING "packaging/changelog's newest entry is for ${TRIMVALE_CHANGELOG_UPSTREAM}, "
                    "the project is ${PROJECT_VERSION}: add an entry before making the package")
  endif()
else()
  message(WARNING "packaging/changelog does not begin with \"trimvale (<version>-<revision>) \"")
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
endif()

set(CPACK_DEBIAN_PACKAGE_NAME trimvale)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CPACK_PACKAGE_HOMEPAGE_URL})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# mp3splt and mp3gain: MP3 cuts and loudness; ffmpeg (with ffprobe): the stream-copy cuts and the
# measurements; fluidsynth and a General MIDI sound font: MIDI playback; a font with the Chinese
# characters: the interface is in Traditional Chinese, and without one it shows empty boxes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "mp3splt, mp3gain, ffmpeg, fluidsynth, timgm6mb-soundfont | sf2-soundfont-gm"
  "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei | fonts-arphic-uming")
list(JOIN CPACK_DEBIAN_PACKAGE_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
include(CPack)
