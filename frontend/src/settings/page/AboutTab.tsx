import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../kit/Card.tsx";

const MIT_LICENSE_TEXT = `MIT License

Copyright (c) Ollama

Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE.`;

interface Notice {
  name: string;
  license: string;
  description: string;
  licenseText?: string;
}

const NOTICES: readonly Notice[] = [
  {
    name: "Ollama",
    license: "MIT License",
    description:
      "On-device AI inference runtime. Downloaded at first on-device AI use from Ollama's official " +
      "releases, checksum-verified against a pinned version, and run locally — it is not embedded " +
      "in this installer, and model weights are pulled by your machine, never redistributed by " +
      "Aldrem.",
    licenseText: MIT_LICENSE_TEXT,
  },
  { name: "Aldrem engine & CLI", license: "Mozilla Public License 2.0", description: "" },
];

/** The third-party software the app runs and the licenses it ships under. */
export function AboutTab() {
  return (
    <Card>
      <CardHeader>
        <CardTitle>Open-source licenses</CardTitle>
        <CardDescription>
          Third-party software this app runs, and the licenses it ships under.
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <ul className="flex flex-col divide-y divide-shell-border">
          {NOTICES.map((notice) => (
            <li key={notice.name} className="flex flex-col gap-1 py-3">
              <div className="flex flex-wrap items-baseline justify-between gap-2">
                <h4 className="text-desktop-sm font-medium text-text-primary">{notice.name}</h4>
                <span className="text-desktop-xs text-text-secondary">{notice.license}</span>
              </div>
              {notice.description !== "" && (
                <p className="text-desktop-sm text-text-secondary">{notice.description}</p>
              )}
              {notice.licenseText && (
                <details className="text-desktop-sm">
                  <summary className="cursor-pointer text-text-secondary">
                    View MIT license text
                  </summary>
                  <pre className="mt-2 whitespace-pre-wrap font-mono text-desktop-xs">
                    {notice.licenseText}
                  </pre>
                </details>
              )}
            </li>
          ))}
        </ul>
        <p className="text-desktop-xs text-text-secondary">
          The complete third-party notice text also ships with the app beside the runtime manifest
          (ollama-NOTICE.txt).
        </p>
      </CardContent>
    </Card>
  );
}
