# One static library per subsystem folder; every .cpp in the folder belongs to it.
# Subsystems link downwards; the two groups below link as one.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(OPENMPT REQUIRED IMPORTED_TARGET libopenmpt)
pkg_check_modules(FONTCONFIG IMPORTED_TARGET fontconfig)
# Input into another program's window, as a user at the X display gives it (tests).
pkg_check_modules(XTEST REQUIRED IMPORTED_TARGET x11 xtst)
# The launcher's dialogs need GTK 3; the game does not link it.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
find_package(OpenGL REQUIRED)

function(kt_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/main_[a-z_]*\\.cpp$")
  list(FILTER sources EXCLUDE REGEX ".*/gtk_[a-z_]*\\.cpp$")
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(kt_${name} STATIC ${sources})
  target_include_directories(kt_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(kt_${name} PUBLIC ${ARG_DEPENDS})
endfunction()

kt_subsystem(platform)
target_include_directories(kt_platform SYSTEM PRIVATE /usr/include/stb)
target_link_libraries(kt_platform PUBLIC Threads::Threads PRIVATE
  PkgConfig::SDL2 PkgConfig::OPENAL PkgConfig::SNDFILE PkgConfig::OPENMPT PkgConfig::XTEST OpenGL::GL ${CMAKE_DL_LIBS})
if(FONTCONFIG_FOUND)
  target_link_libraries(kt_platform PRIVATE PkgConfig::FONTCONFIG)
  target_compile_definitions(kt_platform PRIVATE KT_HAVE_FONTCONFIG=1)
endif()

kt_subsystem(foundation DEPENDS kt_platform)
kt_subsystem(graphics DEPENDS kt_foundation)
kt_subsystem(motion DEPENDS kt_graphics)
kt_subsystem(effects DEPENDS kt_motion)
kt_subsystem(world DEPENDS kt_effects)
kt_subsystem(actors DEPENDS kt_world)
kt_subsystem(shell DEPENDS kt_actors)
# The engine's subsystems call each other both ways (the graphics engine uses the
# geometry, actions and light grid of motion and effects; the game world uses the
# actors and the shell's services), so each group links as one.
target_link_libraries(kt_graphics PUBLIC kt_motion kt_effects)
target_link_libraries(kt_motion PUBLIC kt_effects)
target_link_libraries(kt_world PUBLIC kt_actors kt_shell)
target_link_libraries(kt_actors PUBLIC kt_shell)
# A program that names only one of the game's three libraries may first pull in
# objects of the last one listed; the cycle is repeated until every reference
# across it is met.
set_property(TARGET kt_world kt_actors kt_shell PROPERTY LINK_INTERFACE_MULTIPLICITY 4)
# The dialog layer over GTK (src/platform/gtk_*.cpp) is the launcher's alone.
file(GLOB gtk_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/gtk_*.cpp)
add_library(kt_platform_gtk STATIC ${gtk_sources})
target_include_directories(kt_platform_gtk PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(kt_platform_gtk PUBLIC kt_platform PRIVATE PkgConfig::GTK3)
kt_subsystem(launcher DEPENDS kt_foundation kt_platform_gtk)

# The two programs.
add_executable(Korvantide ${PROJECT_SOURCE_DIR}/src/shell/main_game.cpp)
target_link_libraries(Korvantide PRIVATE kt_shell)
add_executable(KorvanTideConfig ${PROJECT_SOURCE_DIR}/src/launcher/main_launcher.cpp)
target_link_libraries(KorvanTideConfig PRIVATE kt_launcher)
