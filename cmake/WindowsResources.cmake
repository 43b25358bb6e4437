# Windows resources of a program: version information from project(), a
# manifest (common controls 6: the platform's current controls, Ctrl+A in
# edits; run as the user; aware of each monitor's DPI, which the window
# follows and the console programs do not mind) and, for the window, the icon made from
# packaging/org.kelvora.Kelvora.svg (rsvg-convert and icotool, from the
# packages librsvg2-bin and icoutils).

set(KELVORA_ICON_SVG ${PROJECT_SOURCE_DIR}/packaging/org.kelvora.Kelvora.svg)
set(KELVORA_ICON ${CMAKE_BINARY_DIR}/generated/kelvora.ico)

function(kelvora_icon)
  if(TARGET kelvora-icon)
    return()
  endif()
  find_program(KELVORA_RSVG rsvg-convert REQUIRED)
  find_program(KELVORA_ICOTOOL icotool REQUIRED)
  set(pngs)
  foreach(size 16 24 32 48 64 256)
    set(png ${CMAKE_BINARY_DIR}/generated/icon-${size}.png)
    add_custom_command(OUTPUT ${png} COMMAND ${KELVORA_RSVG} -w ${size} -h ${size} -o ${png} ${KELVORA_ICON_SVG}
                       DEPENDS ${KELVORA_ICON_SVG} VERBATIM)
    list(APPEND pngs ${png})
  endforeach()
  # The large image stays PNG inside the icon, as the platform expects.
  list(POP_BACK pngs large)
  add_custom_command(OUTPUT ${KELVORA_ICON} COMMAND ${KELVORA_ICOTOOL} -c -o ${KELVORA_ICON} ${pngs} -r ${large}
                     DEPENDS ${pngs} ${large} VERBATIM)
  add_custom_target(kelvora-icon DEPENDS ${KELVORA_ICON})
endfunction()

# kelvora_windows_resources(target "description" [ICON])
function(kelvora_windows_resources target description)
  set(KELVORA_RC_NAME ${target})
  set(KELVORA_RC_FILE ${target}.exe)
  set(KELVORA_RC_DESCRIPTION ${description})
  set(KELVORA_RC_ICON "")
  set(dir ${CMAKE_BINARY_DIR}/generated/${target})
  set(KELVORA_RC_MANIFEST ${dir}/${target}.exe.manifest)
  # The resource compiler does not follow what the .rc includes: a changed
  # manifest or icon rebuilds it all the same.
  set(depends ${KELVORA_RC_MANIFEST})
  if("ICON" IN_LIST ARGN)
    kelvora_icon()
    set(KELVORA_RC_ICON "1 ICON \"${KELVORA_ICON}\"")
    list(APPEND depends ${KELVORA_ICON})
    add_dependencies(${target} kelvora-icon)
  endif()
  set_source_files_properties(${dir}/${target}.rc PROPERTIES OBJECT_DEPENDS "${depends}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in ${KELVORA_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
endfunction()
