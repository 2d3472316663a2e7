#pragma once
// The faces the displays ask for by name, mapped onto fonts that exist here.

// Registers the bundled digit fonts and the substitutions for the Japanese system faces.
// Safe to call more than once.
void InstallPanelFonts();
