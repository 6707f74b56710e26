#ifndef ZSDK_H
#define ZSDK_H

// The SDK generation a translation unit is compiled for, and everything that differs between
// the phones' SDK generations. Headers whose layout or call forms change between generations
// include this one and test only the feature macros below, so this table is the one place
// that says what each generation has.
//
// The build passes the generation and release as compile definitions (the SDK's CMake targets
// and pkg-config files carry them):
//
//   ZSDK_GENERATION  1, 2 or 3
//   ZSDK_RELEASE     the release within a generation; only generation 2 has two, and they
//                    differ only in the layout of ZListBox

#if !defined(ZSDK_GENERATION) || !defined(ZSDK_RELEASE)
#error "ZSDK_GENERATION and ZSDK_RELEASE must be defined by the build"
#endif

#if ZSDK_GENERATION < 1 || ZSDK_GENERATION > 3
#error "ZSDK_GENERATION must be 1, 2 or 3"
#endif

// Toolkit constructors (ZKbMainWidget, ZSingleSelectDlg, ZMessageDlg, ZNumPickerDlg) take a
// trailing Qt::DisplayID.
#define ZSDK_HAS_DISPLAY_ID (ZSDK_GENERATION >= 3)

// ZText::paint ends with a trailing int (ten arguments); the newest generation dropped it.
#define ZSDK_ZTEXT_PAINT_TRAILING_INT (ZSDK_GENERATION <= 2)

// ZKbMainWidget::setContentWidget exists; before it, content went into the main widget's
// vertical box layout (ZMainWidget::getVBoxLayout).
#define ZSDK_HAS_CONTENT_WIDGET (ZSDK_GENERATION >= 2)

// HSPluginSettingInfo has settingText and settingValue, and the author moved behind the name.
#define ZSDK_SETTING_INFO_EXTENDED (ZSDK_GENERATION >= 3)

// HSPlugin carries data members of its own.
#define ZSDK_HSPLUGIN_HAS_DATA (ZSDK_GENERATION >= 3)

// Virtual operations that widgets gained: ZWidget::setLandScapeFlag and setOmegaInput from
// generation 2, QWidget::migrate and ZKbMainWidget::migrateEvent in generation 3.
#define ZSDK_WIDGET_LANDSCAPE (ZSDK_GENERATION >= 2)
#define ZSDK_WIDGET_MIGRATE (ZSDK_GENERATION >= 3)

// The layout of ZListBox: 1 for generation 1, 2 and 3 for the two releases of generation 2,
// 4 for generation 3.
#if ZSDK_GENERATION == 1
#define ZSDK_LISTBOX_LAYOUT 1
#elif ZSDK_GENERATION == 2
#define ZSDK_LISTBOX_LAYOUT (1 + ZSDK_RELEASE)
#else
#define ZSDK_LISTBOX_LAYOUT 4
#endif

#endif
