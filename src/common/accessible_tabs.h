#pragma once
// Screen readers hear of a tab bar's tabs as Qt reports them, hidden tabs
// included as if showing. Once installed, every tab bar reports its hidden
// tabs as invisible (and the others as before: name, place, selection,
// press to open).
void InstallAccessibleTabs();
