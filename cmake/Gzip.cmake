# as400_gzip(SOURCE OUTPUT): OUTPUT is SOURCE compressed as Debian ships documentation, at build
# time: gzip -9n, no name or time stamp inside, so the same text always gives the same bytes.
function(as400_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND sh -c "gzip -9n -c \"$1\" >\"$2\"" gzip ${source} ${output}
        DEPENDS ${source} VERBATIM)
    get_filename_component(name ${output} NAME)
    add_custom_target(gzip_${name} ALL DEPENDS ${output})
endfunction()
