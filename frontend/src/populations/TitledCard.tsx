import type { ComponentPropsWithRef, ReactNode } from "react";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../kit/Card.tsx";

export interface TitledCardProps extends Omit<ComponentPropsWithRef<"div">, "title"> {
  title: ReactNode;
  /** A line under the title. */
  description?: ReactNode;
  /** Classes and attributes of the body under the header. */
  body?: ComponentPropsWithRef<"div"> & { [data: `data-${string}`]: string };
}

/** A card with a title, and a description under it, above its body. */
export function TitledCard({ title, description, body, children, ...card }: TitledCardProps) {
  return (
    <Card {...card}>
      <CardHeader>
        <CardTitle>{title}</CardTitle>
        {description !== undefined && (
          <CardDescription className="mt-1">{description}</CardDescription>
        )}
      </CardHeader>
      <CardContent {...body}>{children}</CardContent>
    </Card>
  );
}
