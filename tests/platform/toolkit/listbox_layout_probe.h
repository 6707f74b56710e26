#ifndef NUBESKO_TEST_LISTBOX_LAYOUT_PROBE_H
#define NUBESKO_TEST_LISTBOX_LAYOUT_PROBE_H

#include <cstddef>

struct ListBoxLayout
{
    std::size_t size;           // sizeof(ZListBox)
    std::size_t heightCache;    // the bytes the row-height cache's members take at least
    int layout;                 // ZSDK_LISTBOX_LAYOUT
};

ListBoxLayout listBoxSize_gen2_r1();
ListBoxLayout listBoxSize_gen2_r2();

#endif
