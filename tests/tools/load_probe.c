/* Loads the library at run time as a front end may, and unloads it again.
 *   tarnel_load_probe LIBRARY            load, then unload
 *   tarnel_load_probe LIBRARY --thread   a worker thread makes a request while the library is loaded
 *                                        and ends only after the unload
 * Exit status 0 when the library loaded, dlclose unmapped it and the process ended normally. */
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

static void* g_lib;
static pthread_barrier_t g_requested;
static pthread_barrier_t g_unloaded;

static void* Worker(void* arg) {
  (void)arg;
  int32_t (*load_data)(int32_t) = (int32_t (*)(int32_t))dlsym(g_lib, "ReqCV_LOADDATA");
  if (load_data != NULL) load_data(7); /* not started: refused, but it leaves per-thread state behind */
  pthread_barrier_wait(&g_requested);
  pthread_barrier_wait(&g_unloaded);
  return NULL;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s LIBRARY [--thread]\n", argv[0]);
    return 2;
  }
  const int threaded = argc > 2 && strcmp(argv[2], "--thread") == 0;
  g_lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (g_lib == NULL) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  pthread_t worker;
  if (threaded) {
    pthread_barrier_init(&g_requested, NULL, 2);
    pthread_barrier_init(&g_unloaded, NULL, 2);
    if (pthread_create(&worker, NULL, Worker, NULL) != 0) return 1;
    pthread_barrier_wait(&g_requested);
  }
  if (dlclose(g_lib) != 0) {
    fprintf(stderr, "dlclose: %s\n", dlerror());
    return 1;
  }
  if (dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD) != NULL) {
    fprintf(stderr, "the library is still mapped after dlclose\n");
    return 1;
  }
  if (threaded) {
    pthread_barrier_wait(&g_unloaded);
    pthread_join(worker, NULL);
  }
  return 0;
}
