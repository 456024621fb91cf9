module top(input a, output reg y);
  always @(*) y = a;
endmodule
