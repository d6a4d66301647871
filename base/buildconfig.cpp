/*
 * Supplies this build's names, version, revision and switches as fixed values. Every string getter
 * returns a literal with static storage, so its pointer stays valid for the whole run and must not
 * be freed or written to.
 */
#include "buildconfig.h"

const char* get__SVNREVISION() { return "19915.20211128"; }
const char* get__APP_NAME() { return "Kelvrix"; }
const char* get__CFG_NAME() { return "Kelvrix"; }
const char* get__APP_ORG_NAME() { return "Brenvik"; }
const char* get__APP_ORG_DOMAIN() { return "brenvik.example"; }
const char* get__LIB_VEXACAM() { return "dazavaz"; }
const char* get__LIB_VEXANAM() { return "zivozed"; }
const char* get__LIB_VEXASAM() { return "vexasam"; }
const char* get__APP_VERSION() { return "2.1"; }
const char* get__QUENDA() { return "QUENDA"; }
const char* get__QUORLI() { return "QUORLI"; }
const char* get__TAVISH() { return "TAVISH"; }
const char* get__BRONLE() { return "BRONLE"; }
bool g__EXTRA_BAR() { return true; }
bool get__SUPPORT_SCAM() { return true; }
bool get__SUPPORT_NAM() { return true; }
