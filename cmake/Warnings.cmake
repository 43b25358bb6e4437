# Strict warnings for our own targets only; third-party headers come in as SYSTEM.
# KELVORA_WERROR (scripts/test, CI) makes them errors.
function(kelvora_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wformat=2)
  if(KELVORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
