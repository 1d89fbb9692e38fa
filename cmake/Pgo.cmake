# ZAQ_PGO: zaqreader trained on a call. The build first builds a door that records
# its profile (in pgo-training/ under the build directory), runs it through one
# scripted whole call on a pseudo-terminal (tools/train-door.py), then compiles the
# door's code with that profile and links it with link-time optimisation. The program
# does the same as one built without: only faster. Code the call never ran (the sysop's
# keys, telnet, the error paths, zaqnews's share of the common layers) is optimised as
# in a build without a profile. GCC only; a cross build, which cannot run its door,
# goes on without and says so.
option(ZAQ_PGO "Build zaqreader with a profile from a scripted call, and link-time optimisation" OFF)
set(ZAQ_DOOR_TARGETS zaq_core zaq_text zaq_platform zaq_files zaq_line zaq_console zaq_setup
    zaq_term zaq_sysop zaq_reader zaq_call zaqreader)
# Both builds name a profile by its object's path below their own build directory, so
# that the second finds what the first recorded.
set(ZAQ_PGO_PATHS -fprofile-prefix-path=${CMAKE_BINARY_DIR})

if(ZAQ_PGO_TRAINING)
  # Set by the build below for its own training build: the directory of the profile.
  foreach(target ${ZAQ_DOOR_TARGETS})
    target_compile_options(${target} PRIVATE -fprofile-generate=${ZAQ_PGO_TRAINING} ${ZAQ_PGO_PATHS})
  endforeach()
  target_link_options(zaqreader PRIVATE -fprofile-generate=${ZAQ_PGO_TRAINING})
elseif(ZAQ_PGO AND CMAKE_CROSSCOMPILING)
  message(STATUS "ZAQ_PGO: a cross build cannot run the training call here; zaqreader is built without a profile")
elseif(ZAQ_PGO AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(STATUS "ZAQ_PGO: the training needs GCC; zaqreader is built without a profile")
elseif(ZAQ_PGO)
  include(CheckIPOSupported)
  check_ipo_supported()
  set(pgo ${CMAKE_BINARY_DIR}/pgo-training)
  set(profile ${pgo}/profile)
  set(trained ${pgo}/trained.stamp)
  # Under make the training build takes its jobs from the build's own job server.
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    set(build_training $(MAKE) -C ${pgo} zaqreader)
  else()
    set(build_training ${CMAKE_COMMAND} --build ${pgo} --target zaqreader)
  endif()
  file(GLOB_RECURSE door_sources CONFIGURE_DEPENDS src/*.cpp src/*.h)
  list(FILTER door_sources EXCLUDE REGEX "/src/(news/|news_main.cpp)")
  add_custom_command(OUTPUT ${trained}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${profile}
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${pgo} -G ${CMAKE_GENERATOR} -DZAQ_PGO=OFF
            -DZAQ_PGO_TRAINING=${profile} -DBUILD_TESTING=OFF
            -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
            -DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS} -DCMAKE_EXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}
            -DZAQ_STATIC_LINK=${ZAQ_STATIC_LINK} -DZAQ_WERROR=${ZAQ_WERROR}
    COMMAND ${build_training}
    COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/train-door.py ${pgo}/zaqreader
    COMMAND ${CMAKE_COMMAND} -E touch ${trained}
    DEPENDS ${door_sources} ${CMAKE_SOURCE_DIR}/tools/train-door.py
    COMMENT "ZAQ_PGO: building a door that records its profile and running it through a call"
    VERBATIM)
  add_custom_target(zaq_pgo_training DEPENDS ${trained})
  # A missing profile is code the call did not reach (zaqnews's, say): no warning.
  foreach(target ${ZAQ_DOOR_TARGETS})
    add_dependencies(${target} zaq_pgo_training)
    target_compile_options(${target} PRIVATE -fprofile-use=${profile} ${ZAQ_PGO_PATHS}
                           -fprofile-partial-training -Wno-missing-profile)
    set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
    get_target_property(sources ${target} SOURCES)
    set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS ${trained})
  endforeach()
endif()
