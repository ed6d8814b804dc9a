# After JUCE has written the LV2 bundle's Turtle files: the maker's e-mail as a mailto: URI. JUCE
# writes the address as it stands into foaf:mbox, where it reads as a path inside the bundle
# (lv2info shows file:///.../Sorvel.lv2/support@...); VST3's factory keeps the plain address.
#   cmake -DBUNDLE=<Sorvel.lv2> -DEMAIL=<address> -P Lv2Mailto.cmake
file(GLOB turtle_files "${BUNDLE}/*.ttl")
foreach(file IN LISTS turtle_files)
    file(READ "${file}" text)
    string(REPLACE "foaf:mbox <${EMAIL}>" "foaf:mbox <mailto:${EMAIL}>" fixed "${text}")
    if(NOT fixed STREQUAL text)
        file(WRITE "${file}" "${fixed}")
    endif()
endforeach()
