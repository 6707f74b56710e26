// Compiled once per generation-2 release (PROBE_NAME names the function): the size of that
// release's list box, and of the row-height cache that the second release adds, as that
// release's headers declare them. Only sizes are taken, so no symbol of the library is needed.
#include "listbox_layout_probe.h"

#include "ZListBox.h"
#include "qpodvector.h"

ListBoxLayout PROBE_NAME()
{
    // The cache's members, as ZListBox.h declares them under ZSDK_LISTBOX_LAYOUT >= 3: the
    // heights and whether they are valid.
    return { sizeof(ZListBox), sizeof(QPodVector<int>) + sizeof(bool), ZSDK_LISTBOX_LAYOUT };
}
