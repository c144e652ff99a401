// Whether a library may be loaded with RTLD_DEEPBIND in this build: the sanitizers'
// run times refuse it. GCC names its sanitizers with __SANITIZE_*__, clang answers
// through __has_feature; both are asked.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PF_NO_DEEPBIND 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PF_NO_DEEPBIND 1
#endif
#endif
#ifndef PF_NO_DEEPBIND
#define PF_NO_DEEPBIND 0
#endif
