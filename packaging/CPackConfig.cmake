# The Debian package of Trimvale (cpack -G DEB in the build folder; scripts/package-deb.sh).
# dpkg-shlibdeps settles the libraries' packages; the Debian tools the programs run are named
# below, since no library link shows them.
set(CPACK_PACKAGE_NAME trimvale)
set(CPACK_PACKAGE_VENDOR "Trimvale")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "media player and lossless cutter")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Trimvale plays audio and video files and saves marked stretches of them as new files\n"
  "without re-encoding: MP3, MPEG, Windows Media, RealMedia, Ogg Vorbis, Ogg Media, WAV,\n"
  "MIDI and elementary audio streams are cut, split, joined and tagged. The console\n"
  "program trimvale-cut does the same from the command line. The interface is in\n"
  "Traditional Chinese.")
set(CPACK_PACKAGE_CONTACT "Trimvale developers <trimvale@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME trimvale)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# mp3splt and mp3gain: MP3 cuts and loudness; ffmpeg (with ffprobe): the stream-copy cuts and the
# measurements; fluidsynth and a General MIDI sound font: MIDI playback.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "mp3splt, mp3gain, ffmpeg, fluidsynth, timgm6mb-soundfont | sf2-soundfont-gm")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
include(CPack)
