#pragma once
// The options page's GTFS-JP import: opens the import dialog over the options dialog with
// the page's folders, and sets the written route on the console when the user asks for it.

class frmCtl;
class frmOption;

void ConnectGtfsImport(frmOption *options, frmCtl *ctl);
