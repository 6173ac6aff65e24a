#pragma once

// Which kinds of control the common dialog-show pass visits beyond labels,
// buttons, radio buttons, check boxes, pages, group boxes and panels.
enum class ShowPassKinds {
    Full,                // edits, grids, list views, combo boxes
    FullAndDataCheckBoxes,
    NoCombos,
    NoListViewsNoCombos,
    LoginDialog,         // grids only: typed IDs and passwords never pass the hooks
};
