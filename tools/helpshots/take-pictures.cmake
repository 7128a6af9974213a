# Runs trimvale-helpshots into a fresh picture folder of the help and checks that every picture
# the pages show was written. Called by the build: cmake -DPROGRAM=... -DFOLDER=...
# -DPICTURES=name;name;... -P take-pictures.cmake
foreach(var PROGRAM FOLDER PICTURES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "take-pictures.cmake needs -D${var}=...")
  endif()
endforeach()

# Pictures of an earlier run go first, so that none of them passes for a new one. The build
# never needs a display: Qt draws offscreen, and the player makes no sound.
file(REMOVE_RECURSE "${FOLDER}")
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{TRIMVALE_MCI_AO} null)
execute_process(COMMAND "${PROGRAM}" "${FOLDER}" RESULT_VARIABLE result)

set(missing)
foreach(name ${PICTURES})
  if(NOT EXISTS "${FOLDER}/${name}.png")
    list(APPEND missing "${name}.png")
  endif()
endforeach()
if(NOT result EQUAL 0 OR missing)
  list(JOIN missing ", " missing_text)
  if(NOT missing_text)
    set(missing_text "none")
  endif()
  message(FATAL_ERROR
    "The help pages' pictures could not be made (trimvale-helpshots ended with '${result}'). "
    "The help would show missing pictures, so the build stops here.\n"
    "The program needs ffmpeg (scripts/install-deps.sh installs it); its own messages are above.\n"
    "Missing: ${missing_text}")
endif()
