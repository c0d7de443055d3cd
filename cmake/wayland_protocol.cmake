# busybar_wayland_protocol(dir name xml): runs wayland-scanner on the protocol description `xml`
# at build time, giving dir/name-client-protocol.h and dir/name-protocol.c. The caller adds
# them to its targets, in the folder that calls this (custom commands are seen only there).
pkg_get_variable(BUSYBAR_WAYLAND_SCANNER wayland-scanner wayland_scanner)

function(busybar_wayland_protocol dir name xml)
    add_custom_command(
        OUTPUT ${dir}/${name}-client-protocol.h ${dir}/${name}-protocol.c
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
        COMMAND ${BUSYBAR_WAYLAND_SCANNER} client-header ${xml} ${dir}/${name}-client-protocol.h
        COMMAND ${BUSYBAR_WAYLAND_SCANNER} private-code ${xml} ${dir}/${name}-protocol.c
        DEPENDS ${xml}
        VERBATIM)
endfunction()
