# tml_core_module(NAME [DEPS module...] [LIBS target...])
# Builds src/core/NAME/*.cpp into the static library tml_NAME. Each subsystem is
# its own library so that a subsystem's tests build only what it depends on.
function(tml_core_module name)
  cmake_parse_arguments(M "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(tml_${name} STATIC ${srcs})
  target_include_directories(tml_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src/core ${PROJECT_BINARY_DIR}/generated)
  foreach(dep IN LISTS M_DEPS)
    target_link_libraries(tml_${name} PUBLIC tml_${dep})
  endforeach()
  target_link_libraries(tml_${name} PUBLIC Threads::Threads ${M_LIBS})
  set_property(GLOBAL APPEND PROPERTY TML_CORE_MODULES tml_${name})
endfunction()
