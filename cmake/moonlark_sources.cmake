# The program's source lists, floor by floor, shared by the native build
# (CMakeLists.txt) and the browser build (web/CMakeLists.txt). Set
# MOONLARK_ROOT to the repository's root before including this file.
set(src ${MOONLARK_ROOT}/src)

# src/app/: the live show, frames and the show runner, with the command line
# in cli/ and record in record/. main.cpp is the native program's entry,
# web/web_main.cpp the page's; the Windows-only forms live in windows/ folders
# and replace their POSIX files there.
file(GLOB MOONLARK_APP_SOURCES CONFIGURE_DEPENDS ${src}/app/*.cpp ${src}/app/cli/*.cpp
  ${src}/app/record/*.cpp)
set(MOONLARK_MAIN_SOURCE ${src}/app/main.cpp)
list(REMOVE_ITEM MOONLARK_APP_SOURCES ${MOONLARK_MAIN_SOURCE})
if(WIN32)
  # No fork on Windows: the video is encoded in one process, one segment
  # after the sound, with ffmpeg started by CreateProcessW.
  list(REMOVE_ITEM MOONLARK_APP_SOURCES ${src}/app/record/ffmpeg_process.cpp
    ${src}/app/record/record_video.cpp ${src}/app/stop_signals.cpp)
  list(APPEND MOONLARK_APP_SOURCES ${src}/app/record/windows/record_video_windows.cpp
    ${src}/app/record/windows/ffmpeg_process_windows.cpp ${src}/app/windows/stop_signals_windows.cpp)
endif()
set(MOONLARK_SHOW_RUNNER_SOURCES ${src}/app/show_runner.cpp)
set(MOONLARK_WEB_MAIN_SOURCE ${src}/app/web/web_main.cpp ${src}/app/web/web_views.cpp)
# The "how it's made" views as the page draws them, with the window's and
# `frames --view`'s routines.
set(MOONLARK_PAGE_VIEW_SOURCES ${src}/app/view_picture.cpp ${src}/app/view_catalogue.cpp)

# src/driver/: start-up, the timeline, seeking and shutdown. src/scenes/: the
# scenes (the polygon scenes in scenes/polygons/, the picture distortion the
# middle and closing scenes share in scenes/picture/); src/render3d/: the
# polygon renderer. src/frame/: the shared buffers, the frame services and the
# main palette, under the scenes. All plain code over static state.
file(GLOB MOONLARK_DRIVER_SOURCES CONFIGURE_DEPENDS ${src}/driver/*.cpp)
file(GLOB MOONLARK_FRAME_SOURCES CONFIGURE_DEPENDS ${src}/frame/*.cpp)
file(GLOB_RECURSE MOONLARK_SCENE_SOURCES CONFIGURE_DEPENDS ${src}/scenes/*.cpp ${src}/render3d/*.cpp)
# The plain forms (*_plain.cpp): each routine's rule as written, which the
# forms frames use are held to. Only the tests and the benchmarks link them.
set(MOONLARK_PLAIN_SOURCES ${MOONLARK_SCENE_SOURCES})
list(FILTER MOONLARK_PLAIN_SOURCES INCLUDE REGEX "_plain\\.cpp$")
list(FILTER MOONLARK_SCENE_SOURCES EXCLUDE REGEX "_plain\\.cpp$")

# src/viewer/: the viewer core the window and the page share (keys, seeks,
# the volume, the time format, the overlay's model), plain code.
file(GLOB MOONLARK_VIEWER_SOURCES CONFIGURE_DEPENDS ${src}/viewer/*.cpp)

# src/platform/: the contract's code that every build has (the backend base,
# the FPU set-up, the music player, the offline backend) ...
set(MOONLARK_PLATFORM_SOURCES ${src}/platform/backend.cpp ${src}/platform/fpu.cpp
  ${src}/platform/xm_player.cpp ${src}/platform/messages.cpp ${src}/platform/files.cpp)
file(GLOB offline_sources CONFIGURE_DEPENDS ${src}/platform/offline/*.cpp)
list(APPEND MOONLARK_PLATFORM_SOURCES ${offline_sources})
# ... what only the native program has (the file writers in io/: PNG files,
# frames folders, screenshots; the saved sound setup) ...
file(GLOB MOONLARK_NATIVE_PLATFORM_SOURCES CONFIGURE_DEPENDS ${src}/platform/*.cpp ${src}/platform/io/*.cpp)
list(REMOVE_ITEM MOONLARK_NATIVE_PLATFORM_SOURCES ${MOONLARK_PLATFORM_SOURCES})
if(WIN32)
  # Output files and the frames folder through the calls Windows has.
  list(REMOVE_ITEM MOONLARK_NATIVE_PLATFORM_SOURCES ${src}/platform/io/output_file.cpp
    ${src}/platform/io/frames_folder.cpp)
  list(APPEND MOONLARK_NATIVE_PLATFORM_SOURCES ${src}/platform/io/windows/output_file_windows.cpp
    ${src}/platform/io/windows/frames_folder_windows.cpp)
endif()
# ... and the two live backends: the SDL2 window and the web page.
file(GLOB MOONLARK_LIVE_SOURCES CONFIGURE_DEPENDS ${src}/platform/live/*.cpp)
set(MOONLARK_WEB_BACKEND_SOURCES ${src}/platform/web/web_backend.cpp ${src}/platform/web/web_blend.cpp
  ${src}/platform/web/page.cpp)
