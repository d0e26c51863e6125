// The file dialogs' parameter block.
#include "filedlg/filedlg.h"

FileDialogParamsRecord dlgParams;
