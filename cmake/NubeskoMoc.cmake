# nubesko_wrap_moc(<out-var> <header>...)
#
# Runs the project's meta-object compiler (platform/moc, target nubesko-moc) on each header
# and sets <out-var> to the generated sources, ${CMAKE_CURRENT_BINARY_DIR}/moc/moc_<name>.cpp,
# for the caller to add to a target. Headers are given relative to the current source
# directory or absolute. Each source is regenerated when its header or the tool changes.
#
# The generated file includes its header by absolute path; it also includes <qmetaobject.h>,
# so the target that compiles it needs platform/core on its include path.
function(nubesko_wrap_moc out)
    set(generated "")
    foreach(header IN LISTS ARGN)
        get_filename_component(abs "${header}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        get_filename_component(name "${abs}" NAME_WE)
        set(source "${CMAKE_CURRENT_BINARY_DIR}/moc/moc_${name}.cpp")
        if(source IN_LIST generated)
            message(FATAL_ERROR "nubesko_wrap_moc: two headers named '${name}' would both generate ${source}")
        endif()
        add_custom_command(
            OUTPUT "${source}"
            COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/moc"
            COMMAND nubesko-moc -o "${source}" "${abs}"
            DEPENDS nubesko-moc "${abs}"
            COMMENT "Generating meta-object code for ${header}"
            VERBATIM)
        list(APPEND generated "${source}")
    endforeach()
    set(${out} "${generated}" PARENT_SCOPE)
endfunction()
