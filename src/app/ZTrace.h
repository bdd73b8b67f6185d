/*
 * Prints each labelled point to stderr with the milliseconds since a start time (ZT_T0, or else
 * the first call) and since the previous point.
 */
#pragma once
#include <cstdio>
#include <cstdlib>
#include <ctime>
inline double zt_now(){timespec t;clock_gettime(CLOCK_MONOTONIC,&t);return t.tv_sec*1e3+t.tv_nsec/1e6;}
inline void ZT(const char* s){static double t0=getenv("ZT_T0")?atof(getenv("ZT_T0")):zt_now(); static double last=t0; double n=zt_now(); std::fprintf(stderr,"ZT %7.2f %6.2f %s\n",n-t0,n-last,s); last=n;}
struct ZTEnd{~ZTEnd(){ZT("static dtors");}};
