// The constants that make one build of the program what it is. Every place
// that needs one of these values calls its getter; no other place spells it.
#ifndef KELVRIX_BUILDCONFIG_H
#define KELVRIX_BUILDCONFIG_H

const char* get__SVNREVISION();
const char* get__APP_NAME();
const char* get__CFG_NAME();
const char* get__APP_ORG_NAME();
const char* get__APP_ORG_DOMAIN();
const char* get__LIB_VEXACAM();
const char* get__LIB_VEXANAM();
const char* get__LIB_VEXASAM();
const char* get__APP_VERSION();
const char* get__QUENDA();
const char* get__QUORLI();
const char* get__TAVISH();
const char* get__BRONLE();
bool g__EXTRA_BAR();
bool get__SUPPORT_SCAM();
bool get__SUPPORT_NAM();

#endif
