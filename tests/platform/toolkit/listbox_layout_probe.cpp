// Compiled once per generation-2 release (PROBE_NAME names the function): the size of that
// release's list box. Only the class's size is taken, so no symbol of the library is needed.
#include "ZListBox.h"

#include <cstddef>

std::size_t PROBE_NAME()
{
    return sizeof(ZListBox);
}
