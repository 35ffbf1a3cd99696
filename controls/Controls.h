#pragma once
// Start-up and shutdown of the control toolkit. InitializeControls registers the compiled-in
// resources (the built-in style text), installs the style-section lookup and fills three hooks,
// keeping what it found there: the allocation of form services (the toolkit's own windows),
// the menus' style of a control and the owner window of a control's dialogs. Call it after
// the forms, the backend's draw forms and its menu services are initialized. FinalizeControls
// puts the hooks back and releases the shared styles, the style stores and the memory of the
// handlers still queued for release.
// The styled controls are installed (and put back) the same way, as the factories of the
// hooks of controls/StdControlHooks.h: buttons, speed buttons, check boxes, radio buttons and
// scroll bars; the frame lists' theme factory (controls/ListTheme.h) likewise, and the tab
// controls' factory and theme class (controls/ThemedTabControl.h) and the bevel's factory.
// InitializeControls also makes the editor's context menu (controls/EditContextMenu.h), which
// FinalizeControls releases.
void InitializeControls();
void FinalizeControls();
