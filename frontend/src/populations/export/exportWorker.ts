// The export's worker: fetches and unpacks the Bridge's answer off the page's thread and posts
// the files back as Blobs, which cross to the page by reference.
import { readPopulationFiles } from "./populationFiles.ts";

export interface FilesRequest {
  url: string;
  limitMs: number;
}

self.addEventListener("message", (event: MessageEvent<FilesRequest>) => {
  const { url, limitMs } = event.data;
  void readPopulationFiles(url, limitMs).then((answer) => self.postMessage(answer));
});
