# Strict warnings for our own targets only; third-party headers come in as SYSTEM.
function(kelvora_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wformat=2 -Werror)
endfunction()
